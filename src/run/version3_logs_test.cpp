/*
 * Runs the version-3 log preparation on small logs written into a temporary folder and compares
 * the merged VORN.LOG and the copied KESTAL.LOG byte for byte. The fixture opens the logs, begins
 * a mark, prepares and removes the mark, so a test writes its logs first and then reads the
 * folder, the console events and the pauses. Header fill letters and record days tell which log
 * each byte came from. Later tests expect fatal counts to leave no merged log, and the last one
 * hands cut or altered copies to beginsWorkingCopy.
 */
#include "run/version3_logs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "host/fatal_error.h"
#include "logs/log_encoding.h"
#include "run/log_files.h"
#include "run/run_fixture.h"
#include "run/run_mark.h"

namespace vestibar {
namespace {

using testing::TempFolder;

// The day is in both the date and the file name, so records of different days differ in their
// bytes and a lost or swapped one shows in a plain comparison.
LogRecord dated(std::uint8_t day) {
  LogRecord record;
  record.day = day;
  record.fileNames = "F" + std::to_string(day);
  return record;
}

std::string records(std::initializer_list<std::uint8_t> days) {
  std::string bytes;
  for (const std::uint8_t day : days) bytes += encodeLayoutBRecord(dated(day));
  return bytes;
}

class Version3LogsTest : public ::testing::Test {
 protected:
  // Prepared under a mark of the run's own, which goes afterwards as a finished run's does.
  void prepare() {
    const FileTable files(folder.path());
    LogFiles logs(files);
    RunMark mark(files);
    // The mark is begun first because the preparation adds each working copy to it before writing
    // that copy.
    mark.begin(0);
    prepareVersion3Logs(files, logs, mark, console, keyboard);
    // Without this the mark would still be in the folder when a test lists its names. A fatal
    // failure leaves prepare() before this line.
    mark.remove();
  }

  // The fill letter stands in every header byte but the count at 10 and 11, so it shows whose
  // header the merged log took.
  std::string headerOf(std::uint16_t count, char fill) { return encodeLayoutBHeader(count, fill); }

  TempFolder folder;
  TestConsole console;
  // Declared after the console whose address it takes; its pauses appear among the console's
  // events, which lets a test check their order.
  TestKeyboard keyboard{&console};
};

TEST_F(Version3LogsTest, MergesBothFaxLogsUnderTheLastHeaderWithTheSummedCount) {
  const std::string voiceMail = headerOf(1, 'V') + records({9});
  folder.write("VORNVM.LOG", voiceMail);
  folder.write("VORNIN.LOG", headerOf(3, 'I') + records({1, 2, 3}));
  folder.write("VORNOUT.LOG", headerOf(2, 'O') + records({4, 5}));
  prepare();

  const std::string merged = folder.read("VORN.LOG");
  // A header of 16 bytes and five records of 245: 16 + 5 * 245 = 1241.
  ASSERT_EQ(merged.size(), 1241u);
  EXPECT_EQ(merged, std::string(10, 'O') + std::string("\x05\x00", 2) + std::string(4, 'O') +
                        records({1, 2, 3, 4, 5}));
  EXPECT_EQ(folder.read("KESTAL.LOG"), voiceMail);
  EXPECT_EQ(folder.names(), (std::set<std::string>{"VORNVM.LOG", "VORNIN.LOG", "VORNOUT.LOG",
                                                   "KESTAL.LOG", "VORN.LOG"}));
  // The quiet colours are set once both fax logs have been looked at, and no pause means that
  // neither was reported missing.
  EXPECT_EQ(console.colours(), (TestConsole::Colours{7, 0}));
  EXPECT_EQ(keyboard.pauses(), 0);
}

TEST_F(Version3LogsTest, OnlyIncomingFaxesUseTheirHeaderAndReportTheOtherLogMissing) {
  folder.write("VORNIN.LOG", headerOf(1, 'I') + records({1}));
  prepare();

  EXPECT_EQ(folder.read("VORN.LOG"), folder.read("VORNIN.LOG"));
  // The last two events erase the status row after the pause; the search accepts this sequence
  // anywhere, since VORNIN.LOG has its own events before it.
  const std::vector<std::string> missing = {
      "cursor 3 1", "colours 23 0", "write Can't find VORNOUT.LOG...", "endLine", "bell", "pause",
      "cursor 3 1", "clearLine 79"};
  const auto& events = console.events();
  EXPECT_NE(std::search(events.begin(), events.end(), missing.begin(), missing.end()),
            events.end());
  EXPECT_FALSE(folder.has("VORNOUT.LOG"));
  EXPECT_FALSE(folder.has("KESTAL.LOG"));
  EXPECT_FALSE(folder.has("VESTIBAR.TMP"));
}

// With no fax header saved and no records to follow, the merged header is just the two count
// bytes, both zero. Each missing fax log pauses once, hence two.
TEST_F(Version3LogsTest, OnlyVoiceMailGivesAFaxLogOfTwoZeroBytes) {
  folder.write("VORNVM.LOG", headerOf(0, 'V'));
  prepare();

  EXPECT_EQ(folder.read("VORN.LOG"), std::string(2, '\0'));
  EXPECT_EQ(keyboard.pauses(), 2);
}

TEST_F(Version3LogsTest, CountBytesOfTheMergedTotal) {
  // Headers alone: a short log still adds its full count.
  const struct {
    // The low byte comes first: 256 gives 256 & 255 = 0 and 256 / 256 = 1. The view needs its
    // explicit length there, as a leading zero would end a plain literal.
    std::uint16_t count;
    std::string_view countBytes;
  } cases[] = {{256, std::string_view("\x00\x01", 2)}, {32767, "\xFF\x7F"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    folder.write("VORNIN.LOG", headerOf(c.count, 'I'));
    std::filesystem::remove(folder / "VORN.LOG");
    prepare();
    EXPECT_EQ(folder.read("VORN.LOG").substr(10, 2), c.countBytes);
  }
}

TEST_F(Version3LogsTest, OutgoingLogWithCountZeroStillGivesItsHeader) {
  folder.write("VORNIN.LOG", headerOf(2, 'I') + records({1, 2}));
  // The record of day 7 is beyond the count of zero, so it is not merged, yet this log has data
  // and its header is the one kept.
  folder.write("VORNOUT.LOG", headerOf(0, 'O') + records({7}));
  prepare();

  EXPECT_EQ(folder.read("VORN.LOG"), std::string(10, 'O') + std::string("\x02\x00", 2) +
                                         std::string(4, 'O') + records({1, 2}));
}

TEST_F(Version3LogsTest, ShortHeaderWithoutRecordsKeepsItsLength) {
  // Eleven bytes end in the middle of the count. The header is cut to ten bytes and both count
  // bytes are added, which gives 12; it is not filled up to 16 because no records follow.
  folder.write("VORNOUT.LOG", std::string(10, 'O') + std::string(1, '\0'));
  prepare();

  EXPECT_EQ(folder.read("VORN.LOG"), std::string(10, 'O') + std::string(2, '\0'));
}

TEST_F(Version3LogsTest, ShortHeaderBeforeRecordsIsCompletedSoTheyStayInPlace) {
  folder.write("VORNIN.LOG", headerOf(2, 'I') + records({1, 2}));
  // Five bytes hold no count, so this log adds no records, but its header is still the last. It is
  // filled with zeros to 16 bytes before the count 2 goes in.
  folder.write("VORNOUT.LOG", "OOOOO");
  prepare();

  EXPECT_EQ(folder.read("VORN.LOG"), "OOOOO" + std::string(5, '\0') + std::string("\x02\x00", 2) +
                                         std::string(4, '\0') + records({1, 2}));
}

TEST_F(Version3LogsTest, RecordBytesPassUnchanged) {
  LogRecord record = dated(1);
  // Line ends, 0x1A, a zero and 0xFF would show any text handling in the copy. The length 8 keeps
  // the bytes behind the zero.
  record.fileNames = std::string("A\r\nB\x1A\0C\xFF", 8);
  const std::string bytes = headerOf(1, 'I') + encodeLayoutBRecord(record);
  folder.write("VORNIN.LOG", bytes);
  prepare();

  EXPECT_EQ(folder.read("VORN.LOG"), bytes);
}

TEST_F(Version3LogsTest, CountOverflowLeavesTheFaxLogUntouched) {
  folder.write("VORN.LOG", "earlier");
  folder.write("VORNIN.LOG", headerOf(32768, 'I'));
  EXPECT_THROW(
      {
        try {
          prepare();
        } catch (const FatalError& failure) {
          EXPECT_STREQ(failure.what(), "VORNIN.LOG: record count 32768 is too large");
          // Thrown again so that the outer check sees the failure whose text was compared here.
          throw;
        }
      },
      FatalError);
  EXPECT_EQ(folder.read("VORN.LOG"), "earlier");
  EXPECT_FALSE(folder.has("VESTIBAR.TMP"))
      << "the merge makes no file before it writes the fax log";
}

TEST_F(Version3LogsTest, MergedTotalOverflowIsFatal) {
  std::string incoming = headerOf(16384, 'I');
  const std::string record = encodeLayoutBRecord(dated(1));
  // All 16384 records must be there: a log shorter than its count would fail earlier, on the
  // short-log check, and the sum 16384 + 16384 = 32768, one over the limit, would not be reached.
  for (int i = 0; i < 16384; ++i) incoming += record;
  folder.write("VORNIN.LOG", incoming);
  folder.write("VORNOUT.LOG", headerOf(16384, 'O'));
  EXPECT_THROW(prepare(), FatalError);
  EXPECT_FALSE(folder.has("VORN.LOG"));
}

TEST_F(Version3LogsTest, ShortIncomingLogBeforeOutgoingRecordsIsFatal) {
  // Three records are counted but two held, so the record of day 4 would land in the place of the
  // third incoming one.
  folder.write("VORNIN.LOG", headerOf(3, 'I') + records({1, 2}));
  folder.write("VORNOUT.LOG", headerOf(2, 'O') + records({4, 5}));
  try {
    prepare();
    ADD_FAILURE() << "the merge went on";
  } catch (const FatalError& failure) {
    EXPECT_EQ(std::string(failure.what()).rfind("VORNIN.LOG: ", 0), 0u) << failure.what();
  }
  EXPECT_FALSE(folder.has("VORN.LOG"));
  EXPECT_FALSE(folder.has("VESTIBAR.TMP"))
      << "the merge makes no file before it writes the fax log";
}

TEST_F(Version3LogsTest, ShortIncomingLogAloneAddsItsFullCount) {
  folder.write("VORNIN.LOG", headerOf(3, 'I') + records({1, 2}));
  // A count of zero puts no records behind the short log, so the merge goes on and the total stays
  // 3 with only two records present.
  folder.write("VORNOUT.LOG", headerOf(0, 'O'));
  prepare();

  EXPECT_EQ(folder.read("VORN.LOG"), std::string(10, 'O') + std::string("\x03\x00", 2) +
                                         std::string(4, 'O') + records({1, 2}));
}

// A working copy that a run left unfinished is the run's own while it holds the beginning of what
// the run wrote there from the logs its mark names, at every length, with bytes that a power loss
// lost as zero bytes; not once a byte differs, it holds more, or a log it names is gone or shorter.
TEST_F(Version3LogsTest, UnfinishedWorkingCopyIsTheRunsOwnWhileItBeginsWhatTheRunWrote) {
  std::string voiceMailRecords;
  // Forty records make a copy of 16 + 40 * 245 = 9816 bytes, long enough for the lost-bytes case
  // below; the fax copy, at 751 bytes, skips it.
  for (std::uint8_t day = 1; day <= 40; ++day) voiceMailRecords += records({day});
  const std::string voiceMail = headerOf(40, 'V') + voiceMailRecords;
  const std::string faxIn = headerOf(2, 'I') + records({1, 2});
  const std::string faxOut = headerOf(1, 'O') + records({4});
  folder.write("VORNVM.LOG", voiceMail);
  folder.write("VORNIN.LOG", faxIn);
  folder.write("VORNOUT.LOG", faxOut);
  prepare();
  // The size a log had when the run took it; beginsWorkingCopy looks only at these sources, so the
  // identities can stay empty.
  const auto sized = [](const char* log, const std::string& bytes) {
    return RunMark::Made::Source{log, static_cast<std::int64_t>(bytes.size())};
  };
  struct Copy {
    Slot slot;
    std::string bytes;
    RunMark::Made made;
  };
  const std::vector<Copy> copies = {
      {Slot::kVoiceLog, folder.read("KESTAL.LOG"), {FileIdentity(), {}, {sized("VORNVM.LOG", voiceMail)}}},
      {Slot::kFaxLog,
       folder.read("VORN.LOG"),
       {FileIdentity(), {}, {sized("VORNIN.LOG", faxIn), sized("VORNOUT.LOG", faxOut)}}},
  };
  const FileTable files(folder.path());
  LogFiles logs(files);
  for (const Copy& copy : copies) {
    const std::string name(FileTable::name(copy.slot));
    const auto begins = [&](const std::string& leftover, const RunMark::Made& made) {
      // Written before it is opened, because the check goes by the leftover's size at opening.
      folder.write(name, leftover);
      InputFile file(folder / name);
      return beginsWorkingCopy(logs, copy.slot, made, file);
    };
    const std::string& bytes = copy.bytes;
    for (std::size_t length = 0; length <= bytes.size(); length += 7) {
      EXPECT_TRUE(begins(bytes.substr(0, length), copy.made)) << name << " cut to " << length;
    }
    // Steps of 7 miss the full length of both copies (9816 and 751), so it is checked apart.
    EXPECT_TRUE(begins(bytes, copy.made)) << name;
    if (bytes.size() > 8192) {
      std::string lost = bytes;
      std::fill(lost.begin() + 16, lost.begin() + 8192, '\0');
      EXPECT_TRUE(begins(lost, copy.made)) << name << " with its bytes after the header lost";
      // The changed byte must not become zero, since a zero counts as lost and would still agree.
      lost[8200] = static_cast<char>(lost[8200] ^ 1);
      EXPECT_FALSE(begins(lost, copy.made)) << name << " with a byte changed after them";
    }
    std::string changed = bytes;
    changed[bytes.size() / 2] ^= 1;
    EXPECT_FALSE(begins(changed, copy.made)) << name << " with a byte changed";
    EXPECT_FALSE(begins(bytes + "x", copy.made)) << name << " with a byte more";
    EXPECT_FALSE(begins(encodeLayoutALog({dated(1)}), copy.made)) << name << " as a 2.23 log";
    RunMark::Made longer = copy.made;
    // One byte more than the log holds, so the log no longer counts as the source.
    longer.sources.back().size += 1;
    EXPECT_FALSE(begins(bytes, longer)) << name << " whose log is shorter than the run found it";
    // The voice copy needs exactly one source; for the fax log, an empty list rebuilds to two zero
    // bytes, which the leading letter contradicts.
    EXPECT_FALSE(begins(bytes, RunMark::Made{})) << name << " that names no log";
  }
  // A fax log that came after the merge read the logs is not what the copy carries.
  const std::string mergedFromOne = [&] {
    TempFolder other;
    other.write("VORNIN.LOG", faxIn);
    const FileTable otherFiles(other.path());
    LogFiles otherLogs(otherFiles);
    RunMark mark(otherFiles);
    mark.begin(0);
    prepareVersion3Logs(otherFiles, otherLogs, mark, console, keyboard);
    mark.remove();
    return other.read("VORN.LOG");
  }();
  folder.write("VORN.LOG", mergedFromOne);
  InputFile file(folder / "VORN.LOG");
  // VORNOUT.LOG is in this folder too, but the merge is rebuilt from the named sources alone, here
  // with the header of VORNIN.LOG and a count of 2.
  EXPECT_TRUE(beginsWorkingCopy(logs, Slot::kFaxLog, {FileIdentity(), {}, {sized("VORNIN.LOG", faxIn)}}, file));
}

}  // namespace
}  // namespace vestibar
