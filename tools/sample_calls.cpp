#include "tools/sample_calls.h"

#include <array>
#include <cstddef>

#include "host/files/files.h"
#include "logs/layout_a.h"
#include "logs/layout_b.h"
#include "logs/log_encoding.h"

namespace vestibar::sample_logs {
namespace {

constexpr std::uint8_t kNoValue = 255;
constexpr std::uint8_t kVoiceType = 255;

void setTimes(const Call& call, LogRecord& record) {
  record.year = call.year;
  record.month = call.month;
  record.day = call.day;
  record.hour = call.hour;
  record.minute = call.minute;
  record.durationMinutes = static_cast<std::uint8_t>(call.seconds / 60);
  record.durationSeconds = static_cast<std::uint8_t>(call.seconds % 60);
  record.fileNames = call.fileNames;
  record.number = call.number;
}

// The attribute names' index of each text a sample call uses: " 4800" is 2 up to "14400" at 6,
// "A4" 7 and "B4" 8, "1DN" 10 and "1DH" 11; -1 for no value.
int attributeIndex(Speed speed) { return speed == Speed::kNone ? -1 : static_cast<int>(speed) + 1; }
int attributeIndex(Page page) { return page == Page::kNone ? -1 : static_cast<int>(page) + 6; }
int attributeIndex(Resolution resolution) {
  return resolution == Resolution::kNone ? -1 : static_cast<int>(resolution) + 9;
}

// The code whose index is `index` in a layout that computes the index as code + `offset`.
std::uint8_t attributeCode(int index, int offset) {
  return index < 0 ? kNoValue : static_cast<std::uint8_t>(index - offset);
}

// What a layout writes for a call: its type codes, its result code for each outcome, and its
// attribute offsets.
struct LayoutCodes {
  std::uint8_t receivedType;
  std::uint8_t sentType;
  bool keepsIdentifier;
  std::array<std::uint8_t, 7> resultOf;  // in the order of Outcome
  int speedOffset;
  int pageOffset;
  int resolutionOffset;
};

// LayoutA: type 0 sent ("T"), 1 received ("R"); speed index = code + 1, page index = code + 6,
// resolution index = (code & 15) + 9; result names of code set 1.
constexpr LayoutCodes kLayoutACodes = {
    .receivedType = 1,
    .sentType = 0,
    .keepsIdentifier = false,
    // OK, BUSY, FAIL, FAIL, CARRIER, DCDOFF, USRABT
    .resultOf = {0, 34, 38, 38, 35, 32, 48},
    .speedOffset = layout_a::kSpeedIndexOffset,
    .pageOffset = layout_a::kPageFormatIndexOffset,
    .resolutionOffset = layout_a::kResolutionIndexOffset,
};

// LayoutB: type 0 received ("R", identifier shown), 1 sent ("T", number shown); speed index =
// code, page index = code + 7, resolution index = (code & 15) + 10; result names of code set 2.
constexpr LayoutCodes kLayoutBCodes = {
    .receivedType = 0,
    .sentType = 1,
    .keepsIdentifier = true,
    // OK, BUSY, NOANSW, FAIL, COMERR, NOCARR, USRABT
    .resultOf = {0, 34, 38, 40, 35, 36, 48},
    .speedOffset = layout_b::kSpeedIndexOffset,
    .pageOffset = layout_b::kPageFormatIndexOffset,
    .resolutionOffset = layout_b::kResolutionIndexOffset,
};

LogRecord recordOf(const Call& call, const LayoutCodes& codes) {
  LogRecord record;
  setTimes(call, record);
  if (codes.keepsIdentifier) record.identifier = call.identifier;
  switch (call.direction) {
    case Direction::kVoice:
      record.type = kVoiceType;
      break;
    case Direction::kReceived:
      record.type = codes.receivedType;
      break;
    case Direction::kSent:
      record.type = codes.sentType;
      break;
  }
  record.result = codes.resultOf[static_cast<std::size_t>(call.outcome)];
  record.speed = attributeCode(attributeIndex(call.speed), codes.speedOffset);
  record.pageFormat = attributeCode(attributeIndex(call.page), codes.pageOffset);
  record.resolution = attributeCode(attributeIndex(call.resolution), codes.resolutionOffset);
  return record;
}

}  // namespace

std::string writeLog(const std::filesystem::path& path, Layout layout,
                     const std::vector<Call>& calls) {
  OutputFile file(path);
  const auto count = static_cast<std::uint16_t>(calls.size());
  file.write(layout == Layout::kA ? encodeLayoutAHeader(count) : encodeLayoutBHeader(count));
  for (const Call& call : calls) {
    file.write(layout == Layout::kA ? encodeLayoutARecord(recordOf(call, kLayoutACodes))
                                    : encodeLayoutBRecord(recordOf(call, kLayoutBCodes)));
  }
  file.close();
  return path.filename().string() + " (" + std::to_string(calls.size()) +
         (calls.size() == 1 ? " call)" : " calls)");
}

}  // namespace vestibar::sample_logs
