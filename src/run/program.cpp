#include "run/program.h"

#include <array>
#include <exception>
#include <filesystem>
#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "host/fatal_error.h"
#include "host/files/files.h"
#include "host/files/folder_lock.h"
#include "host/files/folder_owner.h"
#include "host/files/utf8_path.h"
#include "host/system_words.h"
#include "run/conversion_run.h"
#include "run/document_assembly.h"
#include "run/file_table.h"
#include "run/log_names.h"
#include "run/progress.h"
#include "run/run_mark.h"
#include "run/start_up.h"
#include "text/command_words.h"
#include "text/visible_text.h"

namespace vestibar {
namespace {

void writeHelp(Console& console, int optionState) {
  if (optionState < 0) {
    writeStatusLine(console, "Invalid option.");
    console.endLine();
  }
  for (const std::string_view line : kHelpText) writeStatusLine(console, line);
  console.bell();
}

// Today's help, for --help: what a user on a current system needs, on standard output as it
// stands (no clearing, no bell), within 79 columns and 24 rows.
constexpr std::array<std::string_view, 21> kUsageText = {
    "Usage: vestibar [/H | /? | --help | --version]",
    "",
    "Run without arguments in the folder of the logs, vestibar converts the VORN",
    "fax and voice-mail call logs there into one document sorted by date and time.",
    "",
    "Logs it reads (a run converts one generation):",
    "  2.23          KESTAL.LOG (voice), VORN.LOG (fax)",
    "  3.00, 3.01    VORNVM.LOG (voice mail), VORNIN.LOG, VORNOUT.LOG (faxes)",
    "Files it writes in that folder:",
    "  VESTIBAR.DOC  the document, in DOS code page 437, made anew by every run",
    "  VESTIBAR.SIK  the previous VESTIBAR.DOC, kept as a backup",
    "  VESTIBAR.TMP, VESTIBAR.RUN and, in a 3.00 run, KESTAL.LOG and VORN.LOG:",
    "                working files, deleted when the run is done",
    "Empty logs (0 bytes) are deleted. At a %screen the screen is cleared first.",
    "",
    "  /H, /?        show the DOS help text (so does any word ending in H or ?)",
    "  --help        show this help",
    "  --version     show the version",
    "",
    "Exit status: 0 done, 1 failure (reported in one line on standard error),",
    "2 invalid option, 130 stopped by Ctrl+C.",
};

// The help's lines in the words of this system: the screen's name for %screen, and a last line
// that says where to read on.
void writeUsage(Console& console) {
  const SystemWords& words = systemWords();
  for (const std::string_view line : kUsageText) {
    std::string text(line);
    if (const std::size_t at = text.find("%screen"); at != std::string::npos) {
      text.replace(at, 7, words.screen);
    }
    writeStatusLine(console, text);
  }
  writeStatusLine(console, words.readOn);
}

// The screen's own attributes come back first, so that the report does not blink in the
// progress colours. A name of a file or folder in the message cannot move the cursor or begin a
// line of its own.
void report(Host& host, std::string_view message) {
  host.console.restore();
  host.errors << "vestibar: " << visibleText(message) << std::endl;
}

// Told once the run has finished, after the screen's last message, so it does not disturb the
// screen layout.
void reportLeftoverDocument(Host& host, const ConversionResult& conversion) {
  if (!conversion.leftoverDocument) return;
  report(host, conversion.backupKept
                   ? "converted; the previous run had not finished, so its VESTIBAR.DOC was not "
                     "kept as a backup (VESTIBAR.SIK still holds the last finished document)"
                   : "converted; the previous run had not finished, so its VESTIBAR.DOC was not "
                     "kept as a backup (there was no finished document to keep)");
}

// Files that came into the folder, or were written, while the run went on, and were not
// converted: told once the run has finished.
void reportNotConverted(Host& host, const LogFiles& logs) {
  for (const std::string& line : logs.notConverted()) report(host, line);
}

// What an earlier run set aside under a name of its own to delete it, and is not the file it set
// aside (a copy of the folder, or a file of another program's that came meanwhile), stays: told
// once the run has finished.
void reportKeptAside(Host& host, const ConversionResult& conversion) {
  for (const std::string& name : conversion.keptAside) {
    report(host, name +
                     ": a vestibar run set a file aside under this name to delete it, but this is "
                     "another file (a copy of the folder, or a file that another program put "
                     "there?), so it was left as it stands; if it is no file of yours, delete it");
  }
}

// A run that found no log is done, as the DOS program was, but its document holds no calls: the
// logs are elsewhere, or the run was started in another folder (a prompt opened as an
// administrator starts in C:\Windows\System32). Told once the run has finished, naming the folder.
void reportNoLog(Host& host, const ConversionResult& conversion) {
  if (!conversion.foundNoLog) return;
  report(host, "no log was found in " + shownFolder(host.folder) +
                   ", so VESTIBAR.DOC holds no calls; run vestibar in the folder of the logs");
}

// A run with root's rights in a folder of another user's would leave files there that are root's
// and out of that user's reach, and that user's files would steer what root does (a log that is
// a program, a link to a file that only root may read): it stops before it looks at any file, and
// says who should run it. So does one in a folder that others may write in.
void refuseRootInOthersFolder(const std::filesystem::path& folder) {
  if (othersMayWriteInRootsFolder(folder)) {
    throw FatalError(shownFolder(folder) +
                     ": others may write in this folder, but this run has root's rights, so what "
                     "they put here (a link to a file that only root may read, say) would steer "
                     "what root reads and writes; move the logs into a folder that only root can "
                     "write, or run vestibar as the logs' owner. Nothing was changed");
  }
  const std::optional<std::string> owner = otherUserOfRootsFolder(folder);
  if (!owner) return;
  const std::string user = owner->front() == '#' ? "'" + *owner + "'" : *owner;
  throw FatalError(shownFolder(folder) + ": this folder belongs to " + *owner +
                   ", but this run has root's rights, so the files it made here would be root's "
                   "and out of " +
                   *owner + "'s reach; run it as the folder's owner: sudo -u " + user +
                   " vestibar. Nothing was changed");
}

// One run at a time converts in a folder; the lock is held until the run ends. Without it no
// run changes anything: a second run could otherwise write over what the first one keeps.
void lockFolder(const FolderLock& lock, const std::filesystem::path& folder) {
  switch (lock.state()) {
    case FolderLock::State::kHeld:
      return;
    case FolderLock::State::kTakenElsewhere:
      throw FatalError("another vestibar run is converting in this folder");
    case FolderLock::State::kFailed:
      break;
  }
  throw FatalError(shownFolder(folder) + ": cannot lock this folder: " + lock.reason());
}

// The run itself, once it holds the folder.
int convertIn(Host& host, FileTable& files, RunMark& mark) {
  RunContext run(files, mark, host.console, host.keyboard);
  ConversionResult conversion = runConversion(run);
  assembleDocument(run, conversion);
  run.logs->noteArrivals();
  reportLeftoverDocument(host, conversion);
  reportNotConverted(host, *run.logs);
  reportKeptAside(host, conversion);
  reportNoLog(host, conversion);
  return kExitDone;
}

// Whether the file is a finished document, as far as a report needs to know.
bool holdsAFinishedDocument(const std::filesystem::path& path) {
  const std::unique_ptr<InputFile> file = InputFile::openIfThere(path);
  return file != nullptr && isFinishedDocument(*file);
}

// The last words after a run that failed or was stopped once it held the folder: where the last
// finished document is, and, where this run changed the folder (it began its mark), that the next
// run recovers from it. None where the folder tells nothing to say (or nothing can be read).
std::optional<std::string> whereTheDocumentIs(const FileTable& files, bool changed) {
  try {
    const std::filesystem::path document = files.path(Slot::kDocument);
    const std::filesystem::path backup = files.backupPath();
    const std::filesystem::path* finished = holdsAFinishedDocument(document) ? &document
                                            : holdsAFinishedDocument(backup) ? &backup
                                                                             : nullptr;
    const std::string recovers = "; the next vestibar run in this folder recovers from this one";
    if (finished == nullptr) {
      if (!changed) return std::nullopt;
      return "there is no finished document in this folder yet" + recovers;
    }
    return displayName(*finished) + " holds the last finished document" +
           (changed ? recovers : ", as before this run");
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Runs the conversion in a folder the run holds; where it fails or is stopped, the words of
// whereTheDocumentIs are left in `lastWords`, for the report to end with.
int convertHeldFolder(Host& host, FileTable& files, std::optional<std::string>& lastWords) {
  std::unique_ptr<RunMark> mark;
  try {
    findLogNames(files);
    mark = std::make_unique<RunMark>(files);
    return convertIn(host, files, *mark);
  } catch (...) {
    lastWords = whereTheDocumentIs(files, mark != nullptr && mark->begun());
    throw;
  }
}

int convert(Host& host, std::optional<std::string>& lastWords) {
  refuseRootInOthersFolder(host.folder);
  const FolderLock lock(host.folder);
  lockFolder(lock, host.folder);
  FileTable files(host.folder);
  return convertHeldFolder(host, files, lastWords);
}

// What the command line asks for: its tail, and where one word names it, the folder to convert.
struct Request {
  std::string tail;
  bool folderNamed = false;
};

// The tail is scanned before the screen is cleared, since the version and today's help are shown
// on the screen as it stands: no banner, no bell. A folder named on the command line is named on
// the screen below the banner, where the DOS program left a row empty.
int startAndRun(const Request& request, Host& host, std::optional<std::string>& lastWords) {
  const int optionState = request.folderNamed ? kRunConversion : scanOptions(request.tail);
  if (optionState == kVersionRequested) {
    writeStatusLine(host.console, versionLine());
    return kExitDone;
  }
  if (optionState == kUsageRequested) {
    writeUsage(host.console);
    return kExitDone;
  }
  if (optionState == kUnknownLongOption) {
    report(host, unknownOptionReport("vestibar", firstLongOption(request.tail)));
    return kExitInvalidOption;
  }
  host.console.clearScreen();
  writeStatusLine(host.console, banner());
  if (request.folderNamed) {
    writeStatusLine(host.console,
                    "Converting the logs in " + visibleText(shownFolder(host.folder)));
  } else {
    host.console.endLine();
  }
  if (optionState != kRunConversion) {
    writeHelp(host.console, optionState);
    return optionState == kHelpRequested ? kExitDone : kExitInvalidOption;
  }
  return convert(host, lastWords);
}

// The one place where a failure of the run is caught: it is reported in one line, followed by a
// line that says where the last finished document is, and becomes the exit status. Files still
// open were closed while the failure left the run; nothing is cleaned up.
int runAndReport(const Request& request, Host& host) {
  std::optional<std::string> lastWords;
  int status = kExitFailure;
  try {
    return startAndRun(request, host, lastWords);
  } catch (const FatalError& failure) {
    report(host, failure.what());
  } catch (const KeyboardBreak&) {
    report(host, "stopped by the keyboard break");
    status = kExitBreak;
  } catch (const std::bad_alloc&) {
    report(host, "not enough memory");
  } catch (const std::exception& failure) {
    report(host, failure.what());
  }
  if (lastWords) report(host, *lastWords);
  return status;
}

// The folder that one word of the command line names: the folder itself, or the folder of a log
// named by its path. None for anything else.
std::optional<std::filesystem::path> folderNamedBy(const std::string& word) {
  const std::filesystem::path path = utf8Path(word);
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return path;
  if (std::filesystem::is_regular_file(path, error) && logNamed(utf8Name(path.filename()))) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
  }
  return std::nullopt;
}

// Explorer gives a program it starts a window of its own, which closes as the program ends:
// there the last words stay until a key is pressed. A window that others share stays anyway.
void holdOwnWindow(Host& host) {
  if (host.window == nullptr || !isOwnWindow(*host.window)) return;
  host.console.endLine();
  host.console.write(kCloseWindowPrompt);
  host.window->waitForKey();
}

}  // namespace

int runProgram(std::string_view commandTail, Host& host) {
  const int status = runAndReport(Request{std::string(commandTail)}, host);
  holdOwnWindow(host);
  return status;
}

int runProgram(const std::vector<std::string>& arguments, Host& host) {
  Request request;
  for (const std::string& word : arguments) {
    if (!request.tail.empty()) request.tail += ' ';
    request.tail += word;
  }
  if (arguments.size() == 1) {
    if (const std::optional<std::filesystem::path> folder = folderNamedBy(arguments.front())) {
      host.folder = *folder;
      request.folderNamed = true;
    }
  }
  const int status = runAndReport(request, host);
  holdOwnWindow(host);
  return status;
}

}  // namespace vestibar
