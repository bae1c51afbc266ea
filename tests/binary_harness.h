#pragma once

// What the tests of the built programs share: temporary folders and the files in them, a runner
// that starts vestibar or vestibar-sample-logs in a folder with standard output a pipe or a
// terminal, the texts the program writes, and two small sets of logs with the documents they give.

#include <sys/resource.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/streams/test_text.h"
#include "logs/log_encoding.h"

namespace vestibar::binary_test {

namespace fs = std::filesystem;

// The programs under test, as built beside the tests.
extern const char* const kVestibar;
extern const char* const kView;
extern const char* const kMakeSampleLogs;

// ---------------------------------------------------------------------------------------------
// Folders and files

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }
  fs::path operator/(std::string_view name) const { return path_ / name; }

 private:
  fs::path path_;
};

void writeFile(const fs::path& path, std::string_view bytes);
std::string readFile(const fs::path& path);

inline constexpr std::string_view kFolderMark = "<folder>";

// Every entry of the folder: a file by its bytes, a folder by kFolderMark.
using FileSet = std::map<std::string, std::string>;

FileSet filesIn(const fs::path& folder);
void writeFiles(const fs::path& folder, const FileSet& files);
std::vector<std::string> namesOf(const FileSet& files);
// `files` with the files of `more` added, or replaced where a name is in both.
FileSet with(FileSet files, const FileSet& more);

// The folder holds exactly these files with exactly these bytes.
void expectFiles(const fs::path& folder, const FileSet& expected);

// ---------------------------------------------------------------------------------------------
// Running a program

// The user that RunOptions::unprivileged runs a program as (nobody).
inline constexpr uid_t kUnprivilegedUser = 65534;

struct RunOptions {
  std::vector<std::string> arguments;
  // Presses a key (one byte on standard input) each time "Can't find " appears, so that the
  // one-second pause after a missing log ends at once.
  bool pressKeyAtPauses = true;
  // Sends SIGINT once standard output shows this text; no key is pressed then.
  std::string interruptAfter;
  // Runs the program with this limit on the size of every file it writes; SIGXFSZ is ignored, so
  // a write beyond it fails with EFBIG.
  std::optional<rlim_t> fileSizeLimit;
  // Runs the program with this limit on its address space in bytes, as `ulimit -v` sets one.
  std::optional<rlim_t> memoryLimit;
  // Runs the program as the unprivileged user 65534 where the tests run as root, whom every
  // permission check lets pass.
  bool unprivileged = false;
  // Standard input reads this file instead of a pipe; no key is pressed then.
  fs::path standardInput;
  // Standard input and output are a terminal instead of pipes.
  bool terminal = false;
  // The program starts with standard input and output closed.
  bool closedInputAndOutput = false;

  // The terminal settings the program is started with; tcgetattr afterwards, in `after`.
  struct termios* terminalBefore = nullptr;
  struct termios* terminalAfter = nullptr;
};

struct RunResult {
  int exitStatus = -1;  // -1 when the program did not exit by itself
  int signal = 0;
  bool timedOut = false;
  // The most memory the program held at once (its resident set), in KiB.
  long peakMemoryKilobytes = 0;
  std::string out;
  std::string err;
};

std::ostream& operator<<(std::ostream& stream, const RunResult& result);

// Runs `program` in `folder` until it ends, or for 30 seconds at most, and gives what it wrote.
RunResult runIn(const fs::path& folder, const char* program, const RunOptions& options);
RunResult runVestibar(const TempFolder& folder, RunOptions options = {});
RunResult runVestibar(const TempFolder& folder, std::vector<std::string> arguments);
RunResult makeSampleLogs(const fs::path& where, std::vector<std::string> arguments);

using testing::countOf;
std::size_t lineCount(std::string_view text);

// ---------------------------------------------------------------------------------------------
// What the program writes

inline constexpr std::string_view kBannerStart = "VESTIBAR.EXE v 2.00";
// The DOS help text, as the program holds it (kHelpText).
extern const std::vector<std::string> kHelpLines;

std::string firstLine(std::string_view text);

// The plain transcript: the banner (whatever its attribution), an empty line, then `lines`, each
// ended by "\n"; "\a" stands for the bell, written right after the line before it.
std::string transcript(std::string_view banner, const std::vector<std::string>& lines);
std::vector<std::string> helpTranscriptLines();

// `text` cut or padded with blanks to `width`.
std::string padded(std::string_view text, std::size_t width);

// One call as the document shows it: its record line (as written before the sort) and its
// paragraph in the final document.
struct Entry {
  std::string line;
  std::string paragraph;
};

Entry entry(std::string_view date, std::string_view start, std::string_view duration,
            std::string_view remote, std::string_view status, std::string_view fileNames);

extern const std::string kHeaderParagraph;

// The final document of these entries, in this order, and their record lines before the sort.
std::string document(const std::vector<const Entry*>& entries);
std::string lines(const std::vector<const Entry*>& entries);

// The mark a run leaves once it has made the new document and has not finished: it names the
// document by the identity of the file that now stands under the name.
std::string markOfTheDocument(const fs::path& folder);

// A report of a fatal failure on standard error: its first line names the file.
void expectReportNaming(const RunResult& result, std::string_view fileName);
// The report of a failed or stopped run: one line, and the line that says where the last finished
// document is, where the run held the folder.
void expectReportThenWhereTheDocumentIs(const RunResult& result);
// A transcript without control sequences that begins with the banner.
void expectPlainTranscript(const RunResult& result);

// ---------------------------------------------------------------------------------------------
// The logs: a small version-2.23 set and a small version-3.00 set with their expected entries.

LogRecord call(std::uint16_t year, int month, int day, int hour, int minute, int seconds,
               std::uint8_t type, std::uint8_t result);
LogRecord withAttributes(LogRecord record, int speed, int page, int resolution);
LogRecord withTexts(LogRecord record, std::string fileNames, std::string number,
                    std::string identifier = "");
std::string layoutALog(const std::vector<LogRecord>& records);
std::string layoutBLog(const std::vector<LogRecord>& records, char unusedFill = '\0');

// Version 2.23. The voice log (LayoutA): a voice message whose number field must not show, and a
// sent fax. The fax log (LayoutB): a received fax with more file names than the document shows,
// a busy call from the year before, a sent fax without answer in the same minute as the voice
// log's sent fax. Each log is in logging order; the document is in time order.
extern const std::string kVoiceLog223;
extern const std::string kFaxLog223;
extern const Entry kVoiceMessage;
extern const Entry kSentOnVoiceLine;
extern const Entry kReceivedFax;
extern const Entry kBusy;
extern const Entry kNoAnswer;
extern const std::string kDocument223;
FileSet logs223();

// Version 3.00: a voice-mail message, two received faxes (one failed), one sent fax. The headers'
// unused bytes differ, so that a header carried into the merged log would show.
extern const std::string kVoiceMailLog300;
extern const std::string kFaxInLog300;
extern const std::string kFaxOutLog300;
extern const Entry kVoiceMail;
extern const Entry kReceived300;
extern const Entry kNoCarrier300;
extern const Entry kSent300;
extern const std::string kDocument300;
FileSet logs300();

// The transcript lines of a run that finds both of its logs.
extern const std::vector<std::string> kRunLines223;
extern const std::vector<std::string> kRunLines300;

}  // namespace vestibar::binary_test
