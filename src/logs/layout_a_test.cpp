#include "logs/layout_a.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "logs/log_encoding.h"
#include "logs/log_fixtures.h"
#include "text/program_templates.h"

// What only the LayoutA reader does: its type letters, and the number as the remote text of every
// call. What both readers do is tested over each of them in record_reader_test.cpp.

namespace vestibar {
namespace {

using log_fixtures::Conversion;
using log_fixtures::layoutALog;
using log_fixtures::padded;
using log_fixtures::remoteColumn;
using log_fixtures::statusColumn;

Conversion convert(std::string log) {
  return log_fixtures::convert(readLayoutA, std::move(log), "KESTAL.LOG", recordTemplate);
}

LogRecord okRecord() { return log_fixtures::okLayoutARecord(); }

TEST(LayoutATest, TypeLettersAndTheRemoteColumn) {
  struct Case {
    std::uint8_t type;
    std::string_view status;
    std::string_view remote;
  };
  const std::vector<Case> cases = {
      {0, "T-BUSY", "0301234567"},  {1, "R-BUSY", "0301234567"}, {2, "-BUSY", "0301234567"},
      {254, "-BUSY", "0301234567"}, {255, "V-BUSY", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type byte " + std::to_string(c.type));
    LogRecord record = okRecord();
    record.type = c.type;
    record.result = 34;
    const std::string line = convert(layoutALog(1, {record})).lines().at(0);
    EXPECT_EQ(statusColumn(line), padded(c.status, 17));
    EXPECT_EQ(remoteColumn(line), padded(c.remote, 27));
  }
}

}  // namespace
}  // namespace vestibar
