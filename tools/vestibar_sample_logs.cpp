// vestibar-sample-logs: writes a deterministic set of VORN call logs into a folder, for the
// README's demonstration, the benchmark, the fuzzing corpus and anyone who wants to try the
// converter without logs of their own.
//
//   vestibar-sample-logs --generation 2.23 [--voice N] [--fax N] [--seed S] FOLDER
//   vestibar-sample-logs --generation 3.00 [--voice N] [--fax-in N] [--fax-out N] [--seed S]
//                        FOLDER
//   vestibar-sample-logs --help | --version
//
// Generation 2.23 writes KESTAL.LOG (LayoutA voice log) and VORN.LOG (LayoutB fax log);
// generation 3.00 writes VORNVM.LOG, VORNIN.LOG and VORNOUT.LOG (all LayoutB). Without a count a
// log holds a small hand-picked set of calls over a few days; with a count it holds that many
// calls drawn from a fixed pseudo-random sequence, spread over ten years. The same arguments
// always give the same bytes. Every code written has a name in its layout's code tables.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "host/command_line.h"
#include "host/console_window.h"
#include "host/fatal_error.h"
#include "host/files.h"
#include "host/standard_streams.h"
#include "host/standard_text.h"
#include "host/utf8_path.h"
#include "logs/layout_a.h"
#include "logs/layout_b.h"
#include "logs/log_encoding.h"
#include "run/start_up.h"

namespace vestibar {
namespace {

constexpr int kExitUsage = 2;
constexpr int kExitFailure = 1;
constexpr int kLargestCount = 32767;
constexpr std::uint64_t kDefaultSeed = 1996;

// The usage lines under the name the tool was started by. They follow every report of bad
// arguments.
std::string usage(const std::string& name) {
  return "usage: " + name + " --generation 2.23|3.00 [OPTION...] FOLDER\n" + "       " + name +
         " --help | --version\n";
}

// What --help shows: the usage lines, then the options, within 80 columns.
std::string help(const std::string& name) {
  return usage(name) +
         "Writes sample VORN logs into FOLDER, which is made when missing: KESTAL.LOG and\n"
         "VORN.LOG for generation 2.23; VORNVM.LOG, VORNIN.LOG and VORNOUT.LOG for 3.00.\n"
         "Without a count a log holds a small hand-picked set of calls. The same\n"
         "arguments always give the same bytes.\n"
         "\n"
         "  --voice N     N generated calls in the voice (2.23) or voice-mail (3.00) log\n"
         "  --fax N       2.23: N generated calls in the fax log\n"
         "  --fax-in N    3.00: N generated calls in the log of incoming faxes\n"
         "  --fax-out N   3.00: N generated calls in the log of outgoing faxes\n"
         "  --seed S      S, a whole number, picks another sequence of generated calls\n"
         "  --help, /?    show this help and exit\n"
         "  --version     show the version and exit\n"
         "\n"
         "A count is 0 to 32767; the two 3.00 fax logs together hold at most 32767 calls.\n"
         "Exit status: 0 when the logs are written, 1 when the folder or a log cannot be\n"
         "written, 2 for bad arguments.\n";
}

std::string versionText() { return "vestibar-sample-logs " + std::string(programVersion) + "\n"; }

// The name the tool was started by, without the ".exe" of a Windows program's file, so that its
// words are the same on every system.
std::string toolName(const char* invokedAs) {
  std::filesystem::path name =
      invokedAs != nullptr ? std::filesystem::path(invokedAs).filename() : "";
  if (name.extension() == ".exe" || name.extension() == ".EXE") name = name.stem();
  return name.empty() ? "vestibar-sample-logs" : name.string();
}

// ---------------------------------------------------------------------------------------------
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

enum class Layout { kA, kB };

// Writes the log and tells what it wrote: "KESTAL.LOG (12 calls)".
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

// ---------------------------------------------------------------------------------------------
// The hand-picked calls: a week of an office's voice and fax traffic, with failed calls, several
// file names in one field, equal start times, and remote identifiers in the DOS code page
// (0x9A is U with diaeresis, 0x99 O with diaeresis).

Call voice(std::uint16_t year, int month, int day, int hour, int minute, int seconds,
           std::string fileNames, std::string number = "", Outcome outcome = Outcome::kOk) {
  return Call{year,
              static_cast<std::uint8_t>(month),
              static_cast<std::uint8_t>(day),
              static_cast<std::uint8_t>(hour),
              static_cast<std::uint8_t>(minute),
              seconds,
              Direction::kVoice,
              outcome,
              Speed::kNone,
              Page::kNone,
              Resolution::kNone,
              std::move(fileNames),
              std::move(number),
              ""};
}

Call fax(Direction direction, std::uint16_t year, int month, int day, int hour, int minute,
         int seconds, Outcome outcome, Speed speed, Page page, Resolution resolution,
         std::string fileNames, std::string number, std::string identifier = "") {
  return Call{year,
              static_cast<std::uint8_t>(month),
              static_cast<std::uint8_t>(day),
              static_cast<std::uint8_t>(hour),
              static_cast<std::uint8_t>(minute),
              seconds,
              direction,
              outcome,
              speed,
              page,
              resolution,
              std::move(fileNames),
              std::move(number),
              std::move(identifier)};
}

constexpr auto kR = Direction::kReceived;
constexpr auto kT = Direction::kSent;
constexpr auto kNoSpeed = Speed::kNone;
constexpr auto kNoPage = Page::kNone;
constexpr auto kNoResolution = Resolution::kNone;

std::vector<Call> handPickedVoiceLog223() {
  return {
      voice(1996, 3, 11, 8, 52, 42, "C:\\VORN\\VOICE\\V0000041.VOC", "0221 4711"),
      voice(1996, 3, 11, 14, 5, 77, "C:\\VORN\\VOICE\\V0000042.VOC"),
      fax(kR, 1996, 3, 12, 11, 15, 123, Outcome::kOk, Speed::k9600, Page::kA4, Resolution::kNormal,
          "C:\\VORN\\FAX\\F0000007.FAX", "+49 221 5550123"),
      voice(1996, 3, 12, 9, 30, 8, "C:\\VORN\\VOICE\\V0000043.VOC", "", Outcome::kAborted),
      voice(1996, 3, 13, 17, 45, 61, "C:\\VORN\\VOICE\\V0000044.VOC"),
      fax(kT, 1996, 3, 14, 10, 0, 0, Outcome::kBusy, kNoSpeed, kNoPage, kNoResolution, "",
          "0211 334455"),
      voice(1996, 3, 15, 18, 2, 154, "C:\\VORN\\VOICE\\V0000045.VOC"),
  };
}

std::vector<Call> handPickedFaxLog223() {
  return {
      fax(kR, 1996, 3, 11, 9, 10, 205, Outcome::kOk, Speed::k14400, Page::kA4, Resolution::kFine,
          "C:\\VORN\\FAX\\F0000012.FAX", "", "+49 30 8812345"),
      fax(kT, 1996, 3, 11, 10, 2, 70, Outcome::kOk, Speed::k9600, Page::kA4, Resolution::kNormal,
          "C:\\VORN\\FAX\\S0000003.FAX", "030 8812345"),
      fax(kT, 1996, 3, 11, 10, 20, 0, Outcome::kBusy, kNoSpeed, kNoPage, kNoResolution, "",
          "0211 334455"),
      fax(kT, 1996, 3, 11, 10, 25, 45, Outcome::kNoAnswer, kNoSpeed, kNoPage, kNoResolution, "",
          "0211 334455"),
      fax(kR, 1996, 3, 12, 16, 40, 372, Outcome::kOk, Speed::k9600, Page::kA4, Resolution::kFine,
          "C:\\VORN\\FAX\\F0000013.FAX C:\\VORN\\FAX\\F0000014.FAX C:\\VORN\\FAX\\F0000015.FAX", "",
          "B\x9ARO SCHR\x99"
          "DER KG"),
      fax(kR, 1996, 3, 13, 17, 45, 48, Outcome::kLineError, Speed::k9600, kNoPage, kNoResolution,
          "", "", ""),
      fax(kT, 1996, 3, 13, 17, 45, 150, Outcome::kOk, Speed::k14400, Page::kA4, Resolution::kNormal,
          "C:\\VORN\\FAX\\S0000004.FAX", "+49 89 5551234"),
      fax(kT, 1996, 3, 14, 8, 5, 12, Outcome::kFailed, Speed::k4800, kNoPage, kNoResolution, "",
          "+1 212 5550199"),
      fax(kT, 1996, 3, 15, 12, 0, 242, Outcome::kOk, Speed::k12000, Page::kB4, Resolution::kNormal,
          "C:\\VORN\\FAX\\S0000005.FAX C:\\VORN\\FAX\\S0000006.FAX", "0511 7654321"),
  };
}

std::vector<Call> handPickedVoiceMailLog300() {
  return {
      voice(1998, 6, 2, 8, 15, 35, "C:\\VORN\\VM\\M0000101.VOC", "0221 4711"),
      voice(1998, 6, 2, 12, 40, 118, "C:\\VORN\\VM\\M0000102.VOC"),
      voice(1998, 6, 3, 19, 5, 4, "C:\\VORN\\VM\\M0000103.VOC", "", Outcome::kAborted),
      voice(1998, 6, 4, 7, 58, 66, "C:\\VORN\\VM\\M0000104.VOC"),
  };
}

std::vector<Call> handPickedFaxInLog300() {
  return {
      fax(kR, 1998, 6, 2, 9, 1, 181, Outcome::kOk, Speed::k14400, Page::kA4, Resolution::kFine,
          "C:\\VORN\\FAX\\IN\\F0000210.FAX", "", "+49 30 8812345"),
      fax(kR, 1998, 6, 2, 12, 40, 95, Outcome::kOk, Speed::k9600, Page::kA4, Resolution::kNormal,
          "C:\\VORN\\FAX\\IN\\F0000211.FAX", "", "STEUERBERATUNG K\x99HN"),
      fax(kR, 1998, 6, 3, 15, 22, 30, Outcome::kNoCarrier, kNoSpeed, kNoPage, kNoResolution, "", "",
          ""),
      fax(kR, 1998, 6, 4, 10, 12, 540, Outcome::kOk, Speed::k14400, Page::kA4, Resolution::kFine,
          "C:\\VORN\\FAX\\IN\\F0000212.FAX C:\\VORN\\FAX\\IN\\F0000213.FAX "
          "C:\\VORN\\FAX\\IN\\F0000214.FAX",
          "", "+49 40 3332211"),
  };
}

std::vector<Call> handPickedFaxOutLog300() {
  return {
      fax(kT, 1998, 6, 2, 11, 30, 64, Outcome::kOk, Speed::k9600, Page::kA4, Resolution::kNormal,
          "C:\\VORN\\FAX\\OUT\\S0000077.FAX", "030 8812345"),
      fax(kT, 1998, 6, 3, 15, 22, 0, Outcome::kBusy, kNoSpeed, kNoPage, kNoResolution, "",
          "0211 334455"),
      fax(kT, 1998, 6, 3, 15, 40, 55, Outcome::kNoAnswer, kNoSpeed, kNoPage, kNoResolution, "",
          "0211 334455"),
      fax(kT, 1998, 6, 4, 16, 5, 133, Outcome::kOk, Speed::k14400, Page::kA4, Resolution::kFine,
          "C:\\VORN\\FAX\\OUT\\S0000078.FAX", "+43 1 5123456"),
  };
}

// ---------------------------------------------------------------------------------------------
// Generated calls. The generator is spelled out here (SplitMix64) rather than taken from the
// standard library, whose distributions differ between implementations: the same seed gives the
// same logs everywhere.

class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  // A whole number from 0 to bound - 1.
  int below(int bound) { return static_cast<int>(next() % static_cast<std::uint64_t>(bound)); }
  int between(int low, int high) { return low + below(high - low + 1); }
  // True in `percent` cases of a hundred.
  bool chance(int percent) { return below(100) < percent; }

 private:
  std::uint64_t state_;
};

constexpr int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

const std::vector<std::string>& numberPool() {
  static const std::vector<std::string> pool = [] {
    std::vector<std::string> numbers;
    const char* const prefixes[] = {"030 ",     "040 ",     "089 ",   "0221 ",  "0211 ",
                                    "+49 69 ",  "+49 711 ", "+43 1 ", "+41 1 ", "+1 212 ",
                                    "+44 171 ", "0511 ",    "+33 1 ", "0621 ",  "+49 351 "};
    Random random(7);
    for (const char* prefix : prefixes) {
      for (int i = 0; i < 4; ++i)
        numbers.push_back(prefix + std::to_string(random.between(1000000, 9999999)));
    }
    return numbers;
  }();
  return pool;
}

const std::vector<std::string>& identifierPool() {
  static const std::vector<std::string> pool = {"+49 30 8812345",
                                                "+49 40 3332211",
                                                "+49 89 5551234",
                                                "KANZLEI BRANDT",
                                                "B\x9ARO SCHR\x99"
                                                "DER KG",
                                                "STEUERBERATUNG K\x99HN",
                                                "+43 1 5123456",
                                                "AUTOHAUS M\x9A"
                                                "LLER",
                                                "+1 212 5550199",
                                                "STADTWERKE",
                                                "",
                                                "FAX",
                                                "+49 221 5550123",
                                                "ZENTRALE",
                                                "+49 711 9988776",
                                                "HOTEL ADLER"};
  return pool;
}

Outcome pickOutcome(Random& random, Direction direction) {
  const int roll = random.below(100);
  if (direction == Direction::kVoice) return roll < 94 ? Outcome::kOk : Outcome::kAborted;
  if (roll < 82) return Outcome::kOk;
  if (direction == Direction::kSent) {
    if (roll < 89) return Outcome::kBusy;
    if (roll < 94) return Outcome::kNoAnswer;
    if (roll < 97) return Outcome::kFailed;
  } else {
    if (roll < 90) return Outcome::kLineError;
    if (roll < 96) return Outcome::kNoCarrier;
  }
  return Outcome::kAborted;
}

Speed pickSpeed(Random& random) {
  const int roll = random.below(100);
  if (roll < 45) return Speed::k14400;
  if (roll < 85) return Speed::k9600;
  if (roll < 92) return Speed::k12000;
  if (roll < 97) return Speed::k7200;
  return Speed::k4800;
}

std::string serialName(std::string_view folder, char letter, int serial, std::string_view type) {
  char name[16];
  std::snprintf(name, sizeof name, "%c%07d.", letter, serial % 10000000);
  return std::string(folder) + name + std::string(type);
}

class CallGenerator {
 public:
  explicit CallGenerator(std::uint64_t seed) : random_(seed) {}

  Call next(Direction direction) {
    Call call{};
    call.direction = direction;
    // About one call in sixteen starts in the same minute as the one before it.
    if (havePrevious_ && random_.chance(6)) {
      call.year = previous_.year;
      call.month = previous_.month;
      call.day = previous_.day;
      call.hour = previous_.hour;
      call.minute = previous_.minute;
    } else {
      call.year = static_cast<std::uint16_t>(random_.between(1993, 2003));
      call.month = static_cast<std::uint8_t>(random_.between(1, 12));
      call.day = static_cast<std::uint8_t>(random_.between(1, kDaysInMonth[call.month - 1]));
      call.hour = static_cast<std::uint8_t>(random_.chance(80) ? random_.between(7, 19)
                                                               : random_.between(0, 23));
      call.minute = static_cast<std::uint8_t>(random_.between(0, 59));
    }
    call.outcome = pickOutcome(random_, direction);
    if (direction == Direction::kVoice) {
      call.seconds = random_.between(2, 300);
      call.fileNames = serialName("C:\\VORN\\VOICE\\", 'V', ++voiceSerial_, "VOC");
      if (random_.chance(40)) call.number = pickNumber();
    } else {
      fillFax(call);
    }
    previous_ = call;
    havePrevious_ = true;
    return call;
  }

 private:
  std::string pickNumber() {
    const auto& pool = numberPool();
    return pool[static_cast<std::size_t>(random_.below(static_cast<int>(pool.size())))];
  }

  void fillFax(Call& call) {
    const bool sent = call.direction == Direction::kSent;
    if (sent || random_.chance(30)) call.number = pickNumber();
    if (!sent) {
      const auto& pool = identifierPool();
      call.identifier =
          pool[static_cast<std::size_t>(random_.below(static_cast<int>(pool.size())))];
    }
    switch (call.outcome) {
      case Outcome::kOk: {
        call.speed = pickSpeed(random_);
        call.page = random_.chance(96) ? Page::kA4 : Page::kB4;
        call.resolution = random_.chance(55) ? Resolution::kFine : Resolution::kNormal;
        const int pages = random_.chance(70) ? 1 : random_.between(2, 5);
        call.seconds = pages * random_.between(25, 90) + random_.between(10, 40);
        // Now and then a line left open for hours: 10000 seconds and more.
        if (random_.below(4096) == 0) call.seconds = random_.between(10000, 15555);
        const char letter = sent ? 'S' : 'F';
        for (int page = 0; page < pages; ++page) {
          if (page > 0) call.fileNames += ' ';
          call.fileNames += serialName("C:\\VORN\\FAX\\", letter, ++faxSerial_, "FAX");
        }
        break;
      }
      case Outcome::kBusy:
        call.seconds = 0;
        break;
      case Outcome::kNoAnswer:
        call.seconds = random_.between(30, 60);
        break;
      case Outcome::kLineError:
      case Outcome::kFailed:
        call.speed = pickSpeed(random_);
        call.seconds = random_.between(5, 120);
        break;
      case Outcome::kNoCarrier:
        call.seconds = random_.between(20, 45);
        break;
      case Outcome::kAborted:
        call.seconds = random_.between(1, 60);
        break;
    }
  }

  Random random_;
  Call previous_{};
  bool havePrevious_ = false;
  int voiceSerial_ = 0;
  int faxSerial_ = 0;
};

// The version-2.23 voice log holds mostly voice calls, and now and then a fax taken on the voice
// line; its fax log holds both directions.
std::vector<Call> generateCalls(CallGenerator& generator, Random& mix, int count, int voicePercent,
                                int receivedPercent) {
  std::vector<Call> calls;
  calls.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Direction direction = Direction::kSent;
    if (mix.chance(voicePercent)) {
      direction = Direction::kVoice;
    } else if (mix.chance(receivedPercent)) {
      direction = Direction::kReceived;
    }
    calls.push_back(generator.next(direction));
  }
  return calls;
}

// ---------------------------------------------------------------------------------------------
// The command line.

// What the command line asks for: the logs written, or only the help or the version shown.
enum class Request { kWriteLogs, kHelp, kVersion };

struct Options {
  Request request = Request::kWriteLogs;
  std::string generation;
  std::optional<int> voice;
  std::optional<int> fax;
  std::optional<int> faxIn;
  std::optional<int> faxOut;
  std::uint64_t seed = kDefaultSeed;
  std::string folder;
};

class UsageError {
 public:
  explicit UsageError(std::string message) : message_(std::move(message)) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

bool parseWhole(std::string_view text, std::uint64_t largest, std::uint64_t& value) {
  if (text.empty() || text.size() > 19) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value <= largest;
}

int parseCount(std::string_view option, std::string_view text) {
  std::uint64_t value = 0;
  if (!parseWhole(text, kLargestCount, value)) {
    throw UsageError(std::string(option) + " takes a count from 0 to 32767, not \"" +
                     std::string(text) + "\"");
  }
  return static_cast<int>(value);
}

bool takesAValue(std::string_view option) {
  for (const std::string_view known :
       {"--generation", "--voice", "--fax", "--fax-in", "--fax-out", "--seed"}) {
    if (option == known) return true;
  }
  return false;
}

// The words in order; --help (or -h, or /? as Windows programs are asked) and --version end the
// scan and ask for nothing else.
Options parseOptions(const std::vector<std::string>& words) {
  Options options;
  const std::size_t count = words.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view word = words[i];
    if (word == "--help" || word == "-h" || word == "/?" || word == "--version") {
      options.request = word == "--version" ? Request::kVersion : Request::kHelp;
      return options;
    }
    if (word.size() > 1 && word[0] == '-') {
      if (!takesAValue(word)) throw UsageError("unknown option " + std::string(word));
      if (i + 1 >= count) throw UsageError(std::string(word) + " needs a value");
      const std::string_view value = words[++i];
      if (word == "--generation") {
        if (value != "2.23" && value != "3.00") {
          throw UsageError("--generation is 2.23 or 3.00, not \"" + std::string(value) + "\"");
        }
        options.generation = value;
      } else if (word == "--voice") {
        options.voice = parseCount(word, value);
      } else if (word == "--fax") {
        options.fax = parseCount(word, value);
      } else if (word == "--fax-in") {
        options.faxIn = parseCount(word, value);
      } else if (word == "--fax-out") {
        options.faxOut = parseCount(word, value);
      } else if (word == "--seed") {
        if (!parseWhole(value, UINT64_MAX / 10, options.seed)) {
          throw UsageError("--seed takes a whole number, not \"" + std::string(value) + "\"");
        }
      }
    } else {
      if (!options.folder.empty()) throw UsageError("only one FOLDER may be given");
      options.folder = word;
    }
  }
  if (options.generation.empty()) throw UsageError("--generation is missing");
  if (options.folder.empty()) throw UsageError("FOLDER is missing");
  if (options.generation == "2.23" && (options.faxIn || options.faxOut)) {
    throw UsageError("--fax-in and --fax-out belong to generation 3.00; 2.23 has --fax");
  }
  if (options.generation == "3.00" && options.fax) {
    throw UsageError("--fax belongs to generation 2.23; 3.00 has --fax-in and --fax-out");
  }
  if (options.faxIn.value_or(0) + options.faxOut.value_or(0) > kLargestCount) {
    throw UsageError("--fax-in and --fax-out together may give at most 32767 records");
  }
  return options;
}

void makeFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) throw FatalError(folder.string() + ": cannot create the folder: " + error.message());
}

// The one line that says what was written, such as "Wrote KESTAL.LOG (12 calls) and VORN.LOG
// (20 calls) into logs".
std::string writtenLine(const std::vector<std::string>& logs, const std::string& folder) {
  std::string line = "Wrote ";
  for (std::size_t i = 0; i < logs.size(); ++i) {
    if (i > 0) line += i + 1 == logs.size() ? " and " : ", ";
    line += logs[i];
  }
  return line + " into " + folder + "\n";
}

std::string writeSampleLogs(const Options& options) {
  const std::filesystem::path folder = utf8Path(options.folder);
  makeFolder(folder);
  CallGenerator generator(options.seed);
  Random mix(options.seed ^ 0x5A5A5A5AULL);
  const auto chooseCalls = [&](std::optional<int> count, int voicePercent, int receivedPercent,
                               std::vector<Call> (*handPicked)()) {
    return count ? generateCalls(generator, mix, *count, voicePercent, receivedPercent)
                 : handPicked();
  };
  std::vector<std::string> logs;
  if (options.generation == "2.23") {
    logs.push_back(writeLog(folder / "KESTAL.LOG", Layout::kA,
                            chooseCalls(options.voice, 92, 50, handPickedVoiceLog223)));
    logs.push_back(writeLog(folder / "VORN.LOG", Layout::kB,
                            chooseCalls(options.fax, 0, 50, handPickedFaxLog223)));
  } else {
    logs.push_back(writeLog(folder / "VORNVM.LOG", Layout::kB,
                            chooseCalls(options.voice, 100, 0, handPickedVoiceMailLog300)));
    logs.push_back(writeLog(folder / "VORNIN.LOG", Layout::kB,
                            chooseCalls(options.faxIn, 0, 100, handPickedFaxInLog300)));
    logs.push_back(writeLog(folder / "VORNOUT.LOG", Layout::kB,
                            chooseCalls(options.faxOut, 0, 0, handPickedFaxOutLog300)));
  }
  return writtenLine(logs, options.folder);
}

int run(const std::string& name, const std::vector<std::string>& words, std::ostream& out,
        std::ostream& errors) {
  try {
    const Options options = parseOptions(words);
    switch (options.request) {
      case Request::kHelp:
        out << help(name);
        break;
      case Request::kVersion:
        out << versionText();
        break;
      case Request::kWriteLogs:
        out << writeSampleLogs(options);
        break;
    }
  } catch (const UsageError& error) {
    errors << name << ": " << error.message() << "\n" << usage(name);
    return kExitUsage;
  } catch (const FatalError& failure) {
    errors << name << ": " << failure.what() << "\n";
    return kExitFailure;
  }
  return 0;
}

}  // namespace
}  // namespace vestibar

int main(int argc, char** argv) {
  vestibar::useBinaryStandardStreams();
  const auto out = vestibar::makePersonTextStream(vestibar::StandardStream::kOutput);
  const auto errors = vestibar::makePersonTextStream(vestibar::StandardStream::kError);
  const auto window = vestibar::makeStandardConsoleWindow();
  return vestibar::runInWindow(*window, *out, [&](bool) {
    return vestibar::run(vestibar::toolName(argc > 0 ? argv[0] : nullptr),
                         vestibar::commandLineArguments(argc, argv), *out, *errors);
  });
}
