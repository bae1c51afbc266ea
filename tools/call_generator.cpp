/*
 * Builds random voice and fax calls from seeded number sources. generateCalls picks each call's
 * direction with one source and hands it to CallGenerator::next, which uses its own source to draw
 * a start time, then an outcome, then details that fit that outcome. A generator carries its last
 * call and its file serials over to the next call, so two generators would both start their file
 * names at serial 1. Adding, dropping or moving a draw changes the calls generated after it.
 */
#include "tools/call_generator.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace vestibar::sample_logs {
namespace {

// February has 28 days in leap years too, so 29 February is never generated.
constexpr int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Holds 60 numbers, four for each of 15 prefixes, built once on first use. The fixed seed gives
// every generator the same pool and takes no draws from theirs.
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
  // A hex escape runs on through every hex digit that follows it, so the literal is split after
  // \x99: the D and E of the next word would otherwise be read as part of the escape.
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

// One roll is compared with rising limits, so each outcome's share is the gap between two limits.
// A sent fax is busy on rolls 82 to 88, 7 in a hundred, and aborted on 97 to 99.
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

// The serial wraps after 9999999 to keep the name at eight characters before the dot. Letter V
// with serial 12 gives V0000012. and the type follows, passed without a dot.
std::string serialName(std::string_view folder, char letter, int serial, std::string_view type) {
  char name[16];
  std::snprintf(name, sizeof name, "%c%07d.", letter, serial % 10000000);
  return std::string(folder) + name + std::string(type);
}

}  // namespace

Call CallGenerator::next(Direction direction) {
  Call call{};

  call.direction = direction;
  // About one call in sixteen starts in the same minute as the one before it.
  if (havePrevious_ && random_.chance(6)) {
    // Only the start is copied; length, outcome and files are drawn afresh. The copy becomes the
    // previous call in turn, so three or more calls can share a minute.
    call.year = previous_.year;
    call.month = previous_.month;
    call.day = previous_.day;
    call.hour = previous_.hour;
    call.minute = previous_.minute;
  } else {
    // Each fresh start is drawn without regard to the last one, so the calls come in no order of
    // time.
    call.year = static_cast<std::uint16_t>(random_.between(1993, 2003));
    call.month = static_cast<std::uint8_t>(random_.between(1, 12));
    // The month must be drawn first, since it sets the highest day.
    call.day = static_cast<std::uint8_t>(random_.between(1, kDaysInMonth[call.month - 1]));
    call.hour = static_cast<std::uint8_t>(random_.chance(80) ? random_.between(7, 19)
                                                             : random_.between(0, 23));
    call.minute = static_cast<std::uint8_t>(random_.between(0, 59));
  }
  // Must be set before fillFax, which chooses the remaining fields by it.
  call.outcome = pickOutcome(random_, direction);
  if (direction == Direction::kVoice) {
    call.seconds = random_.between(2, 300);
    // An aborted voice call takes a serial and a file name too, unlike a fax that fails.
    call.fileNames = serialName("C:\\VORN\\VOICE\\", 'V', ++voiceSerial_, "VOC");
    if (random_.chance(40)) call.number = pickNumber();
  } else {
    fillFax(call);
  }
  previous_ = call;
  havePrevious_ = true;
  return call;
}
std::string CallGenerator::pickNumber() {
  const auto& pool = numberPool();
  return pool[static_cast<std::size_t>(random_.below(static_cast<int>(pool.size())))];
}
void CallGenerator::fillFax(Call& call) {
  const bool sent = call.direction == Direction::kSent;
  // A sent fax always has the number it dialled; a received one has a number in 30 cases of a
  // hundred.
  if (sent || random_.chance(30)) call.number = pickNumber();
  if (!sent) {
    const auto& pool = identifierPool();
    call.identifier = pool[static_cast<std::size_t>(random_.below(static_cast<int>(pool.size())))];
  }
  // Fields that a case does not set keep their initial values from next().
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
      // One name for each page, with single spaces between them. Sent and received faxes draw on
      // the same serial, so S0000001 may be followed by F0000002.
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
      // These calls have a speed but no page, resolution or file.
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
// The received share applies only to calls that are not voice: 50 and 40 give about 50 voice, 20
// received and 30 sent in a hundred. The count must not be negative, as the cast below would turn
// it into a huge reservation.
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

}  // namespace vestibar::sample_logs
