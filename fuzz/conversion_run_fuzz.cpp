// Fuzzes the whole run, runProgram, in a temporary folder made from the input:
//
//   byte 0     what the folder holds:
//                bit 0  the version-3 logs VORNVM.LOG, VORNIN.LOG, VORNOUT.LOG (else KESTAL.LOG
//                       and VORN.LOG)
//                bit 1  then also KESTAL.LOG and VORN.LOG beside the version-3 logs
//                bit 2  then a previous VESTIBAR.DOC
//                bit 3  an empty part makes an empty file (else the file is missing)
//                bit 4  a keyboard break arrives during the first pause
//   the rest   the files' bytes, in the order above, separated by kSeparator
//
// The run must end with status 0 or 1 (130 after a break), report a failure in one line, and a
// finished run must leave what it promises: the document and its backup, the logs unchanged, no
// working file.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "host/test_console.h"
#include "run/program.h"

namespace {

namespace fs = std::filesystem;
using vestibar::fuzz::broken;

constexpr std::string_view kSeparator = "\n@@FILE@@\n";
constexpr std::size_t kHeaderParagraphSize = 244;

constexpr std::uint8_t kVersion3 = 1;
constexpr std::uint8_t kBothGenerations = 2;
constexpr std::uint8_t kPreviousDocument = 4;
constexpr std::uint8_t kEmptyPartIsAFile = 8;
constexpr std::uint8_t kBreakAtFirstPause = 16;

const fs::path& baseFolder() {
  static const fs::path base = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/vestibar-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) broken("cannot make a temporary folder");
    // Removed when the fuzzer ends normally; a crash leaves the folder of the failing input.
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(baseFolder(), ignored);
    });
    return fs::path(pattern);
  }();
  return base;
}

std::optional<std::string> readFile(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file.good()) broken("cannot write " + path.string());
}

std::vector<std::string_view> splitParts(std::string_view rest) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = rest.find(kSeparator);
    if (at == std::string_view::npos) {
      parts.push_back(rest);
      return parts;
    }
    parts.push_back(rest.substr(0, at));
    rest.remove_prefix(at + kSeparator.size());
  }
}

struct Placed {
  std::string name;
  std::string bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const std::vector<std::string_view> parts =
      splitParts(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

  std::vector<std::string> names;
  const bool version3 = (flags & kVersion3) != 0;
  if (version3) {
    names = {"VORNVM.LOG", "VORNIN.LOG", "VORNOUT.LOG"};
    if ((flags & kBothGenerations) != 0) names.insert(names.end(), {"KESTAL.LOG", "VORN.LOG"});
  } else {
    names = {"KESTAL.LOG", "VORN.LOG"};
  }
  if ((flags & kPreviousDocument) != 0) names.push_back("VESTIBAR.DOC");

  const fs::path folder = baseFolder() / "run";
  std::error_code error;
  fs::remove_all(folder, error);
  fs::create_directory(folder);
  std::vector<Placed> placed;
  for (std::size_t i = 0; i < names.size() && i < parts.size(); ++i) {
    if (parts[i].empty() && (flags & kEmptyPartIsAFile) == 0) continue;
    writeFile(folder / names[i], parts[i]);
    placed.push_back({names[i], std::string(parts[i])});
  }

  vestibar::TestConsole console;
  vestibar::TestKeyboard keyboard(&console);
  const bool breakArranged = (flags & kBreakAtFirstPause) != 0;
  if (breakArranged) keyboard.breakDuringPause(1);
  std::ostringstream errors;
  vestibar::Host host{folder, console, keyboard, errors};
  const int status = vestibar::runProgram("", host);

  const std::string report = errors.str();
  if (status == vestibar::kExitDone) {
    if (!report.empty()) broken("a finished run reported: " + report);
  } else if (status == vestibar::kExitFailure ||
             (status == vestibar::kExitBreak && breakArranged)) {
    if (report.empty() || report.find('\n') != report.size() - 1) {
      broken("the report is not one line: " + report);
    }
  } else {
    broken("exit status " + std::to_string(status));
  }

  if (status == vestibar::kExitDone) {
    const std::optional<std::string> document = readFile(folder / "VESTIBAR.DOC");
    if (!document || document->size() < kHeaderParagraphSize) broken("no document");
    if (fs::exists(folder / "VESTIBAR.TMP")) broken("VESTIBAR.TMP is left");
    // A run is a version-3 run when a version-3 log has content.
    bool version3Run = false;
    for (const Placed& file : placed) {
      const bool version3Log =
          file.name == "VORNVM.LOG" || file.name == "VORNIN.LOG" || file.name == "VORNOUT.LOG";
      if (version3Log && !file.bytes.empty()) version3Run = true;
    }
    for (const Placed& file : placed) {
      if (file.name == "VESTIBAR.DOC") {
        if (!file.bytes.empty() && readFile(folder / "VESTIBAR.SIK") != file.bytes) {
          broken("VESTIBAR.SIK does not hold the previous document");
        }
        continue;
      }
      const bool workingName = file.name == "KESTAL.LOG" || file.name == "VORN.LOG";
      if (file.bytes.empty() || (version3Run && workingName)) continue;
      if (readFile(folder / file.name) != file.bytes) broken(file.name + " was changed");
    }
    if (version3Run && (fs::exists(folder / "KESTAL.LOG") || fs::exists(folder / "VORN.LOG"))) {
      broken("a version-3 run left its working copies");
    }
  }
  fs::remove_all(folder, error);
  return 0;
}
