// The built vestibar on damaged logs, on folders where its files must go, and under a limit on
// the size of the files it writes: one line on standard error, and nothing of the user's lost.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "binary_harness.h"
#include "host/streams/streams.h"
#include "logs/layout_a.h"
#include "logs/layout_b.h"
#include "logs/log_encoding.h"
#include "text/program_templates.h"

namespace vestibar::binary_test {
namespace {

// ---------------------------------------------------------------------------------------------
// Fatal failures: one line on standard error naming the file, exit status 1, nothing cleaned up.

TEST(BinaryFailureTest, DamagedLogsAreReportedByFileAndRecord) {
  LogRecord fine = call(1996, 1, 2, 3, 4, 5, 1, 0);
  LogRecord badSpeed = fine;
  badSpeed.speed = 14;  // LayoutB speed codes end at 13
  LogRecord badResult = fine;
  badResult.result = 81;  // result names end at 80
  std::string overflowing = layoutALog({fine});
  overflowing[layout_a::kCountOffset + 1] = '\x80';  // 32768 records
  const std::string cutShort = layoutALog({fine, fine}).substr(0, 16 + 128 + 5);

  struct Case {
    const char* name;
    FileSet logs;
    std::string fileNamed;
    std::string recordNamed;
  };
  const std::vector<Case> cases = {
      {"count over 32767",
       {{"KESTAL.LOG", overflowing}, {"VORN.LOG", kFaxLog223}},
       "KESTAL.LOG",
       ""},
      {"LayoutA log ending inside a record", {{"KESTAL.LOG", cutShort}}, "KESTAL.LOG", "2"},
      {"speed code without a name",
       {{"KESTAL.LOG", kVoiceLog223}, {"VORN.LOG", layoutBLog({fine, badSpeed})}},
       "VORN.LOG",
       "2"},
      {"result code without a name",
       {{"VORNIN.LOG", layoutBLog({badResult})}, {"VORNOUT.LOG", kFaxOutLog300}},
       "VORN.LOG",
       "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    writeFiles(folder.path(), c.logs);
    const RunResult result = runVestibar(folder);
    expectReportNaming(result, c.fileNamed);
    if (!c.recordNamed.empty()) {
      EXPECT_NE(result.err.find("record " + c.recordNamed), std::string::npos) << result;
    }
    const FileSet after = filesIn(folder.path());
    for (const auto& [name, bytes] : c.logs) {
      EXPECT_EQ(after.at(name), bytes) << name << " is unchanged";
    }
  }
}

// The lines before the damaged record stay, and so does the mark; with standard input and output
// closed at start, the screen's messages reach neither of them.
TEST(BinaryFailureTest, LinesBeforeADamagedRecordStayInTheDocument) {
  LogRecord badSpeed = call(1996, 1, 2, 3, 4, 5, 1, 0);
  badSpeed.speed = 14;
  const std::string faxLog = layoutBLog(
      {withTexts(call(1995, 12, 31, 23, 59, 0, 1, 34), "", "0211 334455", "IGNORED"), badSpeed});
  for (const bool closed : {false, true}) {
    SCOPED_TRACE(closed ? "standard input and output closed" : "as usual");
    TempFolder folder;
    writeFiles(folder.path(), {{"KESTAL.LOG", kVoiceLog223}, {"VORN.LOG", faxLog}});
    RunOptions options;
    options.closedInputAndOutput = closed;
    const RunResult result = runVestibar(folder, options);
    expectReportNaming(result, "VORN.LOG");
    expectFiles(folder.path(),
                (FileSet{{"KESTAL.LOG", kVoiceLog223},
                         {"VORN.LOG", faxLog},
                         {"VESTIBAR.DOC", lines({&kVoiceMessage, &kSentOnVoiceLine, &kBusy})},
                         {"VESTIBAR.RUN", markOfTheDocument(folder.path())}}));
  }
}

TEST(BinaryFailureTest, Version223LogsBesideVersion3LogsAreNeverOverwritten) {
  const std::vector<FileSet> cases = {
      with(logs300(), {{"VORN.LOG", kFaxLog223}}),
      with(logs300(), {{"KESTAL.LOG", kVoiceLog223}, {"VESTIBAR.DOC", "old document"}}),
      {{"VORNOUT.LOG", kFaxOutLog300}, {"KESTAL.LOG", kVoiceLog223}, {"VORN.LOG", kFaxLog223}},
  };
  for (const FileSet& before : cases) {
    SCOPED_TRACE(::testing::PrintToString(namesOf(before)));
    TempFolder folder;
    writeFiles(folder.path(), before);
    const RunResult result = runVestibar(folder);
    expectReportNaming(result, before.count("KESTAL.LOG") ? "KESTAL.LOG" : "VORN.LOG");
    expectFiles(folder.path(), before);
  }
}

TEST(BinaryFailureTest, FolderWhereAFileMustBeWrittenIsReportedByName) {
  // A finished document of another folder's logs.
  const std::string& previous = kDocument300;
  struct Case {
    FileSet before;
    std::string folderName;
  };
  const std::vector<Case> cases = {
      {logs223(), "VESTIBAR.DOC"},
      {with(logs223(), {{"VESTIBAR.DOC", previous}}), "VESTIBAR.TMP"},
      {with(logs223(), {{"VESTIBAR.DOC", previous}}), "VESTIBAR.SIK"},
      {with(logs300(), {{"VESTIBAR.DOC", previous}}), "VORN.LOG"},
      {with(logs300(), {{"VESTIBAR.DOC", previous}}), "VESTIBAR.TMP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folderName + " among " + ::testing::PrintToString(namesOf(c.before)));
    TempFolder folder;
    writeFiles(folder.path(), c.before);
    fs::create_directory(folder / c.folderName);
    const RunResult result = runVestibar(folder);
    expectReportNaming(result, c.folderName);
    const FileSet after = filesIn(folder.path());
    for (const auto& [name, bytes] : c.before) {
      if (name.ends_with(".LOG")) {
        EXPECT_EQ(after.at(name), bytes) << name << " is unchanged";
      }
    }
    if (c.before.count("VESTIBAR.DOC")) {
      const bool survived = after.at("VESTIBAR.DOC") == previous ||
                            (after.count("VESTIBAR.SIK") && after.at("VESTIBAR.SIK") == previous);
      EXPECT_TRUE(survived) << "the previous document survives whole";
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Writes that fail part-way: the run under a limit on the size of the files it writes.

// The record lines the readers write for these logs, before the sort; taken from the readers
// themselves, since these tests are about what survives, not about the decoding.
std::string recordLinesOf(const FileSet& logs) {
  StringSink sink;
  const auto read = [&](const char* name, bool layoutA) {
    const auto found = logs.find(name);
    if (found == logs.end()) return;
    StringSource source(found->second);
    if (layoutA) {
      readLayoutA(source, sink, recordTemplate, name);
    } else {
      readLayoutB(source, sink, recordTemplate, name);
    }
  };
  if (logs.count("VORNVM.LOG") || logs.count("VORNIN.LOG") || logs.count("VORNOUT.LOG")) {
    read("VORNVM.LOG", false);
    read("VORNIN.LOG", false);
    read("VORNOUT.LOG", false);
  } else {
    read("KESTAL.LOG", true);
    read("VORN.LOG", false);
  }
  return sink.bytes();
}

std::vector<std::string> sortedLinesOf(std::string_view text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    result.emplace_back(text.substr(start, end - start));
    start = end == std::string_view::npos ? text.size() : end + 2;
  }
  std::sort(result.begin(), result.end());
  return result;
}

std::vector<LogRecord> manyCalls(int count, int firstYear, std::uint8_t type,
                                 std::string_view fileNamesExtra = "") {
  std::vector<LogRecord> records;
  for (int i = 0; i < count; ++i) {
    LogRecord record = call(static_cast<std::uint16_t>(firstYear + (i * 7) % 5), 1 + i % 12,
                            1 + (i * 5) % 28, (i * 3) % 24, (i * 11) % 60, 30 + i, type, 0);
    record = withAttributes(record, 4, 0, 1);
    record.fileNames =
        "C:\\VORN\\FAX\\F" + std::to_string(1000000 + i) + ".FAX" + std::string(fileNamesExtra);
    record.number = "+49 30 " + std::to_string(5550000 + i);
    records.push_back(record);
  }
  return records;
}

enum class Stage { kBeforeLines, kAfterLines };

struct FaultCase {
  const char* name;
  FileSet logs;
  std::string previousDocument;
  rlim_t limit;
  std::string fileNamed;
  Stage stage;
};

void checkFault(const FaultCase& c) {
  SCOPED_TRACE(c.name);
  TempFolder folder;
  FileSet before = c.logs;
  if (!c.previousDocument.empty()) before["VESTIBAR.DOC"] = c.previousDocument;
  writeFiles(folder.path(), before);
  RunOptions options;
  options.fileSizeLimit = c.limit;
  const RunResult result = runVestibar(folder, options);
  expectReportNaming(result, c.fileNamed);
  EXPECT_NE(result.err.find("File too large"), std::string::npos) << result;

  const FileSet after = filesIn(folder.path());
  for (const auto& [name, bytes] : c.logs) {
    ASSERT_TRUE(after.count(name)) << name << " is still there";
    EXPECT_TRUE(after.at(name) == bytes) << name << " is unchanged";
  }
  const auto holds = [&](const char* name, const std::string& bytes) {
    return after.count(name) && after.at(name) == bytes;
  };
  if (!c.previousDocument.empty()) {
    EXPECT_TRUE(holds("VESTIBAR.DOC", c.previousDocument) ||
                holds("VESTIBAR.SIK", c.previousDocument))
        << "the previous document survives whole in VESTIBAR.DOC or VESTIBAR.SIK";
  }
  if (c.stage == Stage::kAfterLines) {
    const std::string recordLines = recordLinesOf(c.logs);
    const bool inDocument = holds("VESTIBAR.DOC", recordLines);
    const bool inWorkFile = after.count("VESTIBAR.TMP") &&
                            sortedLinesOf(after.at("VESTIBAR.TMP")) == sortedLinesOf(recordLines);
    EXPECT_TRUE(inDocument || inWorkFile)
        << "the record lines survive whole in VESTIBAR.DOC or VESTIBAR.TMP";
  }
}

// 40 + 40 calls: 80 record lines of 135 bytes, 10800 bytes; the final document is 244 + 80 * 163
// = 13284 bytes.
FileSet faultLogs223(std::string_view fileNamesExtra = "") {
  return {{"KESTAL.LOG", layoutALog(manyCalls(40, 1994, 255))},
          {"VORN.LOG", layoutBLog(manyCalls(40, 1996, 1, fileNamesExtra))}};
}

// 5 voice-mail calls (a 1241-byte working copy) and 20 + 20 faxes (9800 bytes of merged records,
// a merged log of 9816 bytes).
FileSet faultLogs300() {
  return {{"VORNVM.LOG", layoutBLog(manyCalls(5, 1998, 255))},
          {"VORNIN.LOG", layoutBLog(manyCalls(20, 1997, 0))},
          {"VORNOUT.LOG", layoutBLog(manyCalls(20, 1999, 1))}};
}

// Previous documents of a long and of a short line of entries.
std::string bigPreviousDocument() { return kHeaderParagraph + std::string(20000, 'p') + "\r\n"; }
std::string smallPreviousDocument() { return kHeaderParagraph + "an older run's entries\r\n"; }

// The backup is a rename, which writes nothing: a limit below the previous document's size stops
// the run only at the final document, and the backup holds the previous document whole.
TEST(BinaryFaultTest, BackupOfADocumentOverTheLimitIsMadeAllTheSame) {
  checkFault(
      {"backup", faultLogs223(), bigPreviousDocument(), 12000, "VESTIBAR.DOC", Stage::kAfterLines});
}

TEST(BinaryFaultTest, FailedRecordLinesKeepTheBackup) {
  checkFault({"record lines", faultLogs223(), smallPreviousDocument(), 5000, "VESTIBAR.DOC",
              Stage::kBeforeLines});
}

TEST(BinaryFaultTest, FailedSortKeepsTheRecordLines) {
  // A lone carriage return in the file names ends a line for the sort, which writes each line
  // with CR LF: its output is one byte longer per such record than the document it sorts, so a
  // limit of exactly the document's size stops the sort alone.
  const FileSet logs = faultLogs223(" \rC:\\VORN\\FAX\\X.FAX");
  const std::string recordLines = recordLinesOf(logs);
  checkFault({"sort", logs, smallPreviousDocument(), recordLines.size(), "VESTIBAR.TMP",
              Stage::kAfterLines});
}

TEST(BinaryFaultTest, FailedFinalDocumentKeepsTheSortedLines) {
  checkFault({"final document", faultLogs223(), smallPreviousDocument(), 12000, "VESTIBAR.DOC",
              Stage::kAfterLines});
}

TEST(BinaryFaultTest, FailedVersion3MergeKeepsEveryLogAndTheDocument) {
  checkFault({"merged fax log", faultLogs300(), bigPreviousDocument(), 9808, "VORN.LOG",
              Stage::kBeforeLines});
}

}  // namespace
}  // namespace vestibar::binary_test
