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

#include "host/console/console_window.h"
#include "host/fatal_error.h"
#include "host/files/files.h"
#include "host/files/utf8_path.h"
#include "host/streams/command_line.h"
#include "host/streams/standard_streams.h"
#include "host/streams/standard_text.h"
#include "text/command_words.h"
#include "text/program_version.h"
#include "text/visible_text.h"
#include "tools/call_generator.h"
#include "tools/hand_picked_calls.h"
#include "tools/sample_calls.h"

namespace vestibar {
namespace {

using namespace sample_logs;  // the calls, their logs and their generator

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
         "  -h, --help    show this help and exit (/? and /h ask for it too)\n"
         "  --version     show the version and exit\n"
         "\n"
         "A count is 0 to 32767; the two 3.00 fax logs together hold at most 32767 calls.\n"
         "Started without a word in a window of its own, as a double-click starts it on\n"
         "Windows, it writes the hand-picked logs of each generation into the folders\n"
         "sample-2.23 and sample-3.00 of the folder it is started in.\n"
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

// What is wrong with the command line; the usage lines follow its report, but for an option that
// the tool does not know, whose report names --help instead.
class UsageError {
 public:
  explicit UsageError(std::string message, bool usageLines = true)
      : message_(std::move(message)), usageLines_(usageLines) {}
  const std::string& message() const { return message_; }
  bool usageLines() const { return usageLines_; }

 private:
  std::string message_;
  bool usageLines_;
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

// The words in order; --help (or -h, or /? and /h as Windows programs are asked) and --version
// end the scan and ask for nothing else.
Options parseOptions(const std::string& name, const std::vector<std::string>& words) {
  Options options;
  const std::size_t count = words.size();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view word = words[i];
    if (asksForHelp(word) || word == "--version") {
      options.request = word == "--version" ? Request::kVersion : Request::kHelp;
      return options;
    }
    if (word.size() > 1 && word[0] == '-') {
      if (!takesAValue(word)) throw UsageError(unknownOptionReport(name, word), false);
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

// The hand-picked logs of each generation in a folder of their own, sample-2.23 and sample-3.00 of
// the current folder (a double-click's is the program's own), each named with its whole path,
// and what to do with them.
std::string writeSampleFolders() {
  std::string written;
  for (const char* generation : {"2.23", "3.00"}) {
    Options options;
    options.generation = generation;
    const std::filesystem::path folder = std::string("sample-") + generation;
    std::error_code unknown;
    const std::filesystem::path whole = std::filesystem::absolute(folder, unknown);
    options.folder = utf8Name(unknown ? folder : whole);
    written += writeSampleLogs(options);
  }
  return written +
         "To try the converter, copy VESTIBAR.EXE into one of these folders and\n"
         "double-click it there.\n";
}

// A window of the tool's own without a word (Explorer's double-click) writes the sample folders.
int run(const std::string& name, const std::vector<std::string>& words, bool ownWindow,
        std::ostream& out, std::ostream& errors) {
  try {
    if (ownWindow && words.empty()) {
      out << writeSampleFolders();
      return 0;
    }
    const Options options = parseOptions(name, words);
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
    errors << name << ": " << visibleText(error.message()) << "\n";
    if (error.usageLines()) errors << usage(name);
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
  return vestibar::runInWindow(*window, *out, [&](bool ownWindow) {
    return vestibar::run(vestibar::toolName(argc > 0 ? argv[0] : nullptr),
                         vestibar::commandLineArguments(argc, argv), ownWindow, *out, *errors);
  });
}
