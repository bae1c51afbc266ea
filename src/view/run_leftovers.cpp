#include "view/run_leftovers.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "host/files/utf8_path.h"
#include "view/document_layout.h"
#include "view/paragraph_reader.h"

namespace vestibar {
namespace {

constexpr std::string_view kDocumentName = "VESTIBAR.DOC";
constexpr std::string_view kBackupName = "VESTIBAR.SIK";
constexpr std::string_view kMarkName = "VESTIBAR.RUN";
// A header paragraph is 244 bytes; its first paragraph is looked at no further.
constexpr std::size_t kLongestHeader = 4096;

bool sameLetters(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::toupper(static_cast<unsigned char>(x)) ==
           std::toupper(static_cast<unsigned char>(y));
  });
}

bool isRegularFile(const std::filesystem::path& path) {
  std::error_code unknown;
  return std::filesystem::is_regular_file(path, unknown);
}

// Whether the file begins with the column header paragraph, as a finished document does.
bool beginsAsFinishedDocument(const std::filesystem::path& path) {
  std::ifstream input(path, std::ios::binary);
  if (!input) return false;
  ParagraphReader reader(input, utf8Name(path));
  std::string paragraph;
  ParagraphEnd end = ParagraphEnd::kLineEnd;
  // A read that fails ends the paragraph reader's input: no header, then.
  return reader.next(paragraph, end, kLongestHeader) && end == ParagraphEnd::kLineEnd &&
         readHeaderColumns(paragraph).has_value();
}

}  // namespace

std::string unfinishedRunNote(const std::string& name) {
  const std::filesystem::path document = utf8Path(name);
  const std::string file = utf8Name(document.filename());
  if (!sameLetters(file, kDocumentName)) return {};
  const std::filesystem::path folder = document.parent_path();
  if (!isRegularFile(folder / kMarkName)) return {};
  // The backup under the name the document was given, in its folder.
  const std::string backup = name.substr(0, name.size() - file.size()) + std::string(kBackupName);
  const std::string next = "the next vestibar run in its folder picks up where that run stopped";
  if (isRegularFile(folder / kBackupName) && beginsAsFinishedDocument(folder / kBackupName)) {
    return "the last finished document is " + backup + ", and " + next;
  }
  return "no finished document was there before it (" + backup + " is " +
         (isRegularFile(folder / kBackupName) ? "no finished document" : "missing") + "), and " +
         next;
}

}  // namespace vestibar
