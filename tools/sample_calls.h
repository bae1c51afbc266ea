#pragma once

// The calls of the sample logs in the program's own terms, and their logs in either layout.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vestibar::sample_logs {

// Calls in the program's own terms, turned into the codes of either layout below.

enum class Direction { kVoice, kReceived, kSent };
enum class Outcome { kOk, kBusy, kNoAnswer, kFailed, kLineError, kNoCarrier, kAborted };
enum class Speed { kNone, k4800, k7200, k9600, k12000, k14400 };
enum class Page { kNone, kA4, kB4 };
enum class Resolution { kNone, kNormal, kFine };

struct Call {
  std::uint16_t year;
  std::uint8_t month;
  std::uint8_t day;
  std::uint8_t hour;
  std::uint8_t minute;
  int seconds;  // the call's duration
  Direction direction;
  Outcome outcome;
  Speed speed = Speed::kNone;
  Page page = Page::kNone;
  Resolution resolution = Resolution::kNone;
  std::string fileNames;
  std::string number;      // the dialled or calling number
  std::string identifier;  // the remote fax station's identifier (LayoutB only)
};

enum class Layout { kA, kB };

// Writes the log and tells what it wrote: "KESTAL.LOG (12 calls)".
std::string writeLog(const std::filesystem::path& path, Layout layout,
                     const std::vector<Call>& calls);

}  // namespace vestibar::sample_logs
