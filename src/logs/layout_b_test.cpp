#include "logs/layout_b.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logs/log_encoding.h"
#include "logs/log_fixtures.h"
#include "text/program_templates.h"

// What only the LayoutB reader does: its type letters, the remote text by the letter, and the
// blanks of speed code 0. What both readers do is tested over each of them in
// record_reader_test.cpp.

namespace vestibar {
namespace {

using log_fixtures::Conversion;
using log_fixtures::layoutBLog;
using log_fixtures::padded;
using log_fixtures::remoteColumn;
using log_fixtures::statusColumn;

Conversion convert(std::string log) {
  return log_fixtures::convert(readLayoutB, std::move(log), "VORN.LOG", recordTemplate);
}

LogRecord okRecord() { return log_fixtures::okLayoutBRecord(); }

TEST(LayoutBTest, SpeedZeroGivesFiveBlanksInTheStatus) {
  LogRecord record = okRecord();
  record.type = 0;
  record.speed = 0;
  record.pageFormat = 2;
  record.resolution = 3;
  EXPECT_EQ(statusColumn(convert(layoutBLog(1, {record})).lines().at(0)), "R-OK       A3 2DH");
}

// Received calls ("R", type 0) show the identifier, all others the number, voice calls nothing,
// whichever of the two fields holds text.
TEST(LayoutBTest, TypeLettersAndTheRemoteField) {
  struct Case {
    std::uint8_t type;
    std::string_view number;
    std::string_view identifier;
    std::string_view status;
    std::string_view remote;
  };
  const std::vector<Case> cases = {
      {0, "0301234567", "+49 30 7654321", "R-BUSY", "+49 30 7654321"},
      {0, "0301234567", "", "R-BUSY", ""},
      {1, "0301234567", "+49 30 7654321", "T-BUSY", "0301234567"},
      {1, "", "+49 30 7654321", "T-BUSY", ""},
      {2, "0301234567", "+49 30 7654321", "-BUSY", "0301234567"},
      {254, "0301234567", "+49 30 7654321", "-BUSY", "0301234567"},
      {255, "0301234567", "+49 30 7654321", "V-BUSY", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type byte " + std::to_string(c.type) + ", number \"" + std::string(c.number) +
                 "\", identifier \"" + std::string(c.identifier) + "\"");
    LogRecord record = okRecord();
    record.type = c.type;
    record.result = 34;
    record.number = c.number;
    record.identifier = c.identifier;
    const std::string line = convert(layoutBLog(1, {record})).lines().at(0);
    EXPECT_EQ(statusColumn(line), padded(c.status, 17));
    EXPECT_EQ(remoteColumn(line), padded(c.remote, 27));
  }
}

TEST(LayoutBTest, VoiceOkRecordShowsItsAttributesAndNoRemote) {
  LogRecord record = okRecord();
  record.type = 255;
  const std::string line = convert(layoutBLog(1, {record})).lines().at(0);
  EXPECT_EQ(statusColumn(line), "V-OK  9600 A4 1DH");
  EXPECT_EQ(remoteColumn(line), std::string(27, ' '));
}

}  // namespace
}  // namespace vestibar
