#include "host/command_interpreter.h"

#include <cstddef>
#include <string>
#include <vector>

#include "host/fatal_error.h"
#include "host/files.h"
#include "host/line_sort.h"

namespace vestibar {
namespace {

std::vector<std::string_view> splitAtBlanks(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t position = 0;
  while (position < line.size()) {
    if (line[position] == ' ' || line[position] == '\t') {
      ++position;
      continue;
    }
    const std::size_t start = position;
    while (position < line.size() && line[position] != ' ' && line[position] != '\t') ++position;
    words.push_back(line.substr(start, position - start));
  }
  return words;
}

// Command words and the device name NUL are matched as the command interpreter does: without
// regard to the case of the letters a to z.
bool sameWord(std::string_view word, std::string_view upperCase) {
  if (word.size() != upperCase.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upperCase[i]) return false;
  }
  return true;
}

[[noreturn]] void failCommand(std::string_view what, std::string_view commandLine) {
  std::string message(what);
  message += ": ";
  message += commandLine;
  throw FatalError(message);
}

// A file name of a command must name a file of the folder itself.
std::filesystem::path fileInFolder(std::string_view name, const std::filesystem::path& folder,
                                   std::string_view commandLine) {
  if (name == "." || name == ".." || name.find('/') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    std::string what(name);
    what += ": not a plain file name in the command line";
    failCommand(what, commandLine);
  }
  return folder / std::filesystem::path(std::string(name));
}

void copyCommand(const std::filesystem::path& source, const std::filesystem::path& destination) {
  if (!fileExists(source)) return;
  // A file copied onto itself already holds its bytes; creating the destination would empty it.
  if (sameFile(source, destination)) return;
  copyFile(source, destination);
}

void sortText(std::string_view text, const std::filesystem::path& input,
              const std::filesystem::path& output, MadeFiles& made) {
  if (text.size() > kLongestSortedText) {
    throw FatalError(input.filename().string() + ": cannot sort: 4 GiB or more");
  }
  OutputFile file(output);
  made[output.filename().string()] = file.facts().identity;
  // The sorted lines take as many bytes as the input, one more where its last line has no end.
  file.reserve(text.size());
  sortLines(text, file);
  file.close();
}

void sortFile(const std::filesystem::path& input, const std::filesystem::path& output,
              MadeFiles& made) {
  const auto madeInput = made.find(input.filename().string());
  const std::string identity = madeInput == made.end() ? std::string() : madeInput->second;
  if (sameFile(input, output)) {
    // Creating the output empties the input, so its lines are taken out of it first.
    sortText(readWholeFile(input), input, output, made);
  } else {
    const MappedFile text(input, identity);
    sortText(text.bytes(), input, output, made);
  }
}

}  // namespace

void runCommand(std::string_view commandLine, const std::filesystem::path& folder) {
  MadeFiles none;
  runCommand(commandLine, folder, none);
}

void runCommand(std::string_view commandLine, const std::filesystem::path& folder,
                MadeFiles& made) {
  if (commandLine.size() > kMaxCommandLine) {
    failCommand("command line longer than 124 characters", commandLine);
  }
  const std::vector<std::string_view> words = splitAtBlanks(commandLine);
  if (words.size() == 5 && sameWord(words[0], "COPY") && words[3] == ">" &&
      sameWord(words[4], "NUL")) {
    const std::filesystem::path source = fileInFolder(words[1], folder, commandLine);
    const std::filesystem::path destination = fileInFolder(words[2], folder, commandLine);
    copyCommand(source, destination);
    return;
  }
  if (words.size() == 5 && sameWord(words[0], "SORT") && words[1] == "<" && words[3] == ">") {
    const std::filesystem::path input = fileInFolder(words[2], folder, commandLine);
    const std::filesystem::path output = fileInFolder(words[4], folder, commandLine);
    sortFile(input, output, made);
    return;
  }
  failCommand("unknown command line", commandLine);
}

}  // namespace vestibar
