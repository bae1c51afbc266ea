/*
 * Returns five fixed lists of calls, two for version 2.23 and three for 3.00, each built anew on
 * every call and sharing no state. Two helpers turn plain arguments into a Call: voice() fills in
 * the fields that only a fax has, while fax() takes them all. Some start times are repeated across
 * the lists of one version as well as within a list, so changing a time in one list can undo a tie
 * with another.
 */
#include "tools/hand_picked_calls.h"

#include <cstdint>
#include <string>
#include <utility>

namespace vestibar::sample_logs {
namespace {

// The hand-picked calls: a week of an office's voice and fax traffic, with failed calls, several
// file names in one field, equal start times, and remote identifiers in the DOS code page
// (0x9A is U with diaeresis, 0x99 O with diaeresis).

Call voice(std::uint16_t year, int month, int day, int hour, int minute, int seconds,
           std::string fileNames, std::string number = "", Outcome outcome = Outcome::kOk) {
  // The values are matched to the fields by position, so their order must follow that of Call. The
  // casts are needed because braces accept no narrowing from int; a value over 255 would be cut
  // without a warning.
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

// The last three arguments are all strings, so the compiler will not notice if they are swapped:
// file names, then number, then identifier. A sent call leaves the identifier out and names the
// number it dialled.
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

// Short names keep each call in the lists below to two or three lines.
constexpr auto kR = Direction::kReceived;
constexpr auto kT = Direction::kSent;
// Used for busy, unanswered and no-carrier calls. A line error or a failed call has a speed but
// still no page or resolution.
constexpr auto kNoSpeed = Speed::kNone;
constexpr auto kNoPage = Page::kNone;
constexpr auto kNoResolution = Resolution::kNone;

}  // namespace

// The list is not sorted by time: on 12 March the fax of 11:15 stands before the voice call of
// 9:30. The aborted voice call still names its file, while the busy fax lasts 0 seconds and names
// none.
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

// The received and the sent fax of 13 March both start at 17:45, as does a voice call in the list
// above, so the start time alone cannot tell calls apart. The fax of 12 March has three file names
// in one field, separated by single spaces. Here S and F files are numbered separately, unlike
// those of the generator. This is the only list with a B4 page.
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

// Voice calls only. The one of 2 June at 12:40 starts in the same minute as a fax in the received
// list below.
std::vector<Call> handPickedVoiceMailLog300() {
  return {
      voice(1998, 6, 2, 8, 15, 35, "C:\\VORN\\VM\\M0000101.VOC", "0221 4711"),
      voice(1998, 6, 2, 12, 40, 118, "C:\\VORN\\VM\\M0000102.VOC"),
      voice(1998, 6, 3, 19, 5, 4, "C:\\VORN\\VM\\M0000103.VOC", "", Outcome::kAborted),
      voice(1998, 6, 4, 7, 58, 66, "C:\\VORN\\VM\\M0000104.VOC"),
  };
}

// Received faxes only, and the only list with a no-carrier call. In the last call the adjacent
// literals join into one field, so the space that ends the first literal is what separates the
// second file name from the third.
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

// Sent faxes only. The busy call of 3 June at 15:22 shares its minute with the no-carrier call in
// the received list, and the same number is tried again at 15:40 without an answer. Only the two
// calls that succeed name a file, so the file numbers run from 77 straight to 78.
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

}  // namespace vestibar::sample_logs
