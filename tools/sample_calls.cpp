#include "tools/sample_calls.h"

#include "host/files.h"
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

void setAttributes(const Call& call, int speedOffset, int pageOffset, int resolutionOffset,
                   LogRecord& record) {
  record.speed = attributeCode(attributeIndex(call.speed), speedOffset);
  record.pageFormat = attributeCode(attributeIndex(call.page), pageOffset);
  record.resolution = attributeCode(attributeIndex(call.resolution), resolutionOffset);
}

// LayoutA: type 0 sent ("T"), 1 received ("R"); speed index = code + 1, page index = code + 6,
// resolution index = (code & 15) + 9; result names of code set 1.
LogRecord layoutARecord(const Call& call) {
  LogRecord record;
  setTimes(call, record);
  switch (call.direction) {
    case Direction::kVoice:
      record.type = kVoiceType;
      break;
    case Direction::kReceived:
      record.type = 1;
      break;
    case Direction::kSent:
      record.type = 0;
      break;
  }
  switch (call.outcome) {
    case Outcome::kOk:
      record.result = 0;
      break;  // OK
    case Outcome::kBusy:
      record.result = 34;
      break;  // BUSY
    case Outcome::kNoAnswer:
      record.result = 38;
      break;  // FAIL
    case Outcome::kFailed:
      record.result = 38;
      break;  // FAIL
    case Outcome::kLineError:
      record.result = 35;
      break;  // CARRIER
    case Outcome::kNoCarrier:
      record.result = 32;
      break;  // DCDOFF
    case Outcome::kAborted:
      record.result = 48;
      break;  // USRABT
  }
  setAttributes(call, layout_a::kSpeedIndexOffset, layout_a::kPageFormatIndexOffset,
                layout_a::kResolutionIndexOffset, record);
  return record;
}

// LayoutB: type 0 received ("R", identifier shown), 1 sent ("T", number shown); speed index =
// code, page index = code + 7, resolution index = (code & 15) + 10; result names of code set 2.
LogRecord layoutBRecord(const Call& call) {
  LogRecord record;
  setTimes(call, record);
  record.identifier = call.identifier;
  switch (call.direction) {
    case Direction::kVoice:
      record.type = kVoiceType;
      break;
    case Direction::kReceived:
      record.type = 0;
      break;
    case Direction::kSent:
      record.type = 1;
      break;
  }
  switch (call.outcome) {
    case Outcome::kOk:
      record.result = 0;
      break;  // OK
    case Outcome::kBusy:
      record.result = 34;
      break;  // BUSY
    case Outcome::kNoAnswer:
      record.result = 38;
      break;  // NOANSW
    case Outcome::kFailed:
      record.result = 40;
      break;  // FAIL
    case Outcome::kLineError:
      record.result = 35;
      break;  // COMERR
    case Outcome::kNoCarrier:
      record.result = 36;
      break;  // NOCARR
    case Outcome::kAborted:
      record.result = 48;
      break;  // USRABT
  }
  setAttributes(call, layout_b::kSpeedIndexOffset, layout_b::kPageFormatIndexOffset,
                layout_b::kResolutionIndexOffset, record);
  return record;
}

}  // namespace

std::string writeLog(const std::filesystem::path& path, Layout layout,
                     const std::vector<Call>& calls) {
  OutputFile file(path);
  const auto count = static_cast<std::uint16_t>(calls.size());
  file.write(layout == Layout::kA ? encodeLayoutAHeader(count) : encodeLayoutBHeader(count));
  for (const Call& call : calls) {
    file.write(layout == Layout::kA ? encodeLayoutARecord(layoutARecord(call))
                                    : encodeLayoutBRecord(layoutBRecord(call)));
  }
  file.close();
  return path.filename().string() + " (" + std::to_string(calls.size()) +
         (calls.size() == 1 ? " call)" : " calls)");
}

}  // namespace vestibar::sample_logs
