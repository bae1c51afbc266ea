#include "run/document_assembly.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <string>

#include "host/command_interpreter.h"
#include "host/files.h"
#include "run/progress.h"
#include "run/run_mark.h"
#include "run/text_lines.h"
#include "text/format_using.h"
#include "text/program_templates.h"

namespace vestibar {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::size_t kRecordPartWidth = 80;
constexpr std::size_t kFileNamesShown = 50;
constexpr std::size_t kMarkColumns = kMoreFileNamesMark.size();

// The columns from `first` on, as many of `count` as the line has; none past its end.
std::string_view columns(std::string_view line, std::size_t first, std::size_t count) {
  return line.substr(std::min(first, line.size()), count);
}

// The mark of a sorted line's paragraph: blanks where its columns 131 to 133 are blanks, "..."
// where they are anything else, that the file names go on.
std::string_view fileNamesMarkOf(std::string_view line) {
  const std::string_view marks = columns(line, kRecordPartWidth + kFileNamesShown, kMarkColumns);
  return marks == kNoMoreFileNamesMark ? kNoMoreFileNamesMark : kMoreFileNamesMark;
}

void writeFileNamesLine(ByteSink& document, LineTemplate lineTemplate, std::string_view text) {
  const TemplateValue value = text;
  formatUsing(document, lineTemplate, std::span(&value, 1));
}

void writeHeaderParagraph(ByteSink& document) {
  document.write(headerText);
  document.write(std::string_view(&kParagraphLineSeparator, 1));
  writeFileNamesLine(document, std::string(fileNamesTemplate) + "   ", "Filename/s:");
  document.write(std::string_view(&kParagraphLineSeparator, 1));
  document.write(std::string(kRecordPartWidth, '\xC4'));
  document.write(kLineEnd);
}

// Lays out the paragraph of each sorted line: columns 1 to 80 of the line and 0x0B; then columns
// 81 to 130 through the plan of fileNamesTemplate; then "..." when columns 131 to 133 are
// anything but three blanks, the mark that the file names go on; then CR LF. The paragraph is
// gathered whole and written at once.
class RecordParagraphs {
 public:
  RecordParagraphs()
      : fileNames_(fileNamesTemplate),
        paragraph_(kRecordPartWidth + 1 + fileNames_.width() + kMarkColumns + kLineEnd.size(), ' '),
        fileNamesColumn_(fileNamesColumnOf(fileNames_)) {}

  void write(ByteSink& document, std::string_view line) {
    if (fileNamesColumn_ && line.size() >= kRecordPartWidth + kFileNamesShown) {
      char* const room = document.room(paragraph_.size());
      if (room != nullptr) {
        layOutFullLine(room, line);
        document.commit(paragraph_.size());
        return;
      }
    }
    const std::string_view recordPart = columns(line, 0, kRecordPartWidth);
    const TemplateValue fileNames = columns(line, kRecordPartWidth, kFileNamesShown);
    const std::string_view mark = fileNamesMarkOf(line);
    char* const begin = paragraph_.data();
    char* at = begin;
    at = append(at, recordPart);
    *at++ = kParagraphLineSeparator;
    if (!fileNames_.layOut(std::span(&fileNames, 1), at)) {
      // A template that the plan does not cover: formatUsing lays the line out.
      document.write(std::string_view(begin, static_cast<std::size_t>(at - begin)));
      formatUsing(document, fileNamesTemplate, std::span(&fileNames, 1));
      document.write(mark);
      document.write(kLineEnd);
      return;
    }
    at += fileNames_.width();
    at = append(at, mark);
    at = append(at, kLineEnd);
    document.write(std::string_view(begin, static_cast<std::size_t>(at - begin)));
  }

 private:
  // Where the file names stand in the second line, when the plan is one field of the width
  // shown, so that a line that holds all of its file-names columns fills the field exactly.
  static std::optional<std::size_t> fileNamesColumnOf(const LinePlan& plan) {
    const auto& fields = plan.placements();
    if (fields.size() != 1 || fields[0].numeric || fields[0].width != kFileNamesShown) {
      return std::nullopt;
    }
    return fields[0].column;
  }

  // A line of at least 130 columns, laid out in place: every copy but the template's has a size
  // known here.
  void layOutFullLine(char* at, std::string_view line) const {
    std::memcpy(at, line.data(), kRecordPartWidth);
    at += kRecordPartWidth;
    *at++ = kParagraphLineSeparator;
    const std::string_view image = fileNames_.image();
    std::memcpy(at, image.data(), image.size());
    std::memcpy(at + *fileNamesColumn_, line.data() + kRecordPartWidth, kFileNamesShown);
    at += image.size();
    std::memcpy(at, fileNamesMarkOf(line).data(), kMarkColumns);
    at += kMarkColumns;
    std::memcpy(at, kLineEnd.data(), kLineEnd.size());
  }

  static char* append(char* at, std::string_view bytes) {
    if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
    return at + bytes.size();
  }

  LinePlan fileNames_;
  std::string paragraph_;
  std::optional<std::size_t> fileNamesColumn_;
};

void sortRecordLines(const FileTable& files, Console& console) {
  toStatusRow(console);
  writeStatusLine(console, "Sorting " + std::string(FileTable::name(Slot::kDocument)) + "...");
  runCommand("SORT < " + std::string(FileTable::name(Slot::kDocument)) + " > " +
                 std::string(FileTable::name(Slot::kWorkFile)),
             files.folder());
  eraseStatusRow(console);
  console.setColours(kQuietForeground, kBackground);
}

// The final document is written over the record lines, through the descriptor the run made the
// document with: the unsorted lines are dropped all the same, and their pages serve the document
// instead of being freed and taken anew. A missing sort output leaves the record lines as they
// are. The document is on the disk before the run goes on to delete its mark.
void rewriteDocument(const FileTable& files, OutputFile& document) {
  const MappedFile sorted(files.path(Slot::kWorkFile));
  document.startOver();
  document.writeBehind();
  writeHeaderParagraph(document);
  TextLines lines(sorted.bytes());
  RecordParagraphs paragraphs;
  std::string_view line;
  while (lines.next(line)) paragraphs.write(document, line);
  document.sync();
  document.close();
}

// A working copy goes only while it is still the file this run made.
void removeWorkingCopy(const FileTable& files, Slot slot, const RunMark& mark) {
  if (mark.madeByThisRun(slot, factsOf(files.path(slot)))) removeFile(files.path(slot));
}

}  // namespace

void assembleDocument(const FileTable& files, ConversionResult& conversion, RunMark& mark,
                      Console& console, Keyboard& keyboard) {
  sortRecordLines(files, console);
  checkForBreak(keyboard);
  rewriteDocument(files, *conversion.document);
  checkForBreak(keyboard);
  removeFile(files.path(Slot::kWorkFile));
  if (conversion.logVersion == "3.00") {
    removeWorkingCopy(files, Slot::kVoiceLog, mark);
    removeWorkingCopy(files, Slot::kFaxLog, mark);
  }
  // The last change of a finished run: from here on VESTIBAR.DOC is a finished document. The
  // folder's names (the backup's, the new document's) reach the disk before it.
  syncFolder(files.folder());
  mark.remove();
  toStatusRow(console);
  writeStatusLine(console, "Ready.");
  console.bell();
}

}  // namespace vestibar
