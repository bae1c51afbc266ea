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

// The second line of a record paragraph: the file names, with the mark that they go on.
std::size_t fileNamesLineWidth() { return LinePlan(fileNamesTemplate).width() + kMarkColumns; }

// Whether `tail`, the last bytes of a document, ends with a whole record paragraph: 0x0B, then
// the file-names line (its blanks, the names, three blanks or "..."), then CR LF. What stands
// before the 0x0B is the record part, whatever its bytes.
bool endsWithRecordParagraph(std::string_view tail) {
  const std::size_t namesLine = fileNamesLineWidth();
  if (tail.size() < 1 + namesLine + kLineEnd.size() || !tail.ends_with(kLineEnd)) return false;
  const std::size_t separator = tail.size() - kLineEnd.size() - namesLine - 1;
  if (tail[separator] != kParagraphLineSeparator) return false;
  const std::string_view names = tail.substr(separator + 1, namesLine);
  const std::string_view mark = names.substr(namesLine - kMarkColumns);
  const std::size_t blanks = LinePlan(fileNamesTemplate).placements()[0].column;
  return names.find_first_not_of(' ') >= blanks &&
         (mark == kNoMoreFileNamesMark || mark == kMoreFileNamesMark);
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

// The sort reads the record lines only while VESTIBAR.DOC is the document this run made; gives
// the identity of the sorted lines' file it made.
std::string sortRecordLines(const FileTable& files, const ConversionResult& conversion,
                            Console& console) {
  toStatusRow(console);
  writeStatusLine(console, "Sorting " + std::string(FileTable::name(Slot::kDocument)) + "...");
  const std::string document(FileTable::name(Slot::kDocument));
  const std::string sorted(FileTable::name(Slot::kWorkFile));
  MadeFiles made{{document, conversion.documentIdentity}};
  runCommand("SORT < " + document + " > " + sorted, files.folder(), made);
  eraseStatusRow(console);
  console.setColours(kQuietForeground, kBackground);
  return made[sorted];
}

// The final document is written over the record lines, through the descriptor the run made the
// document with: the unsorted lines are dropped all the same, and their pages serve the document
// instead of being freed and taken anew. A missing sort output leaves the record lines as they
// are. The document is on the disk before the run goes on to delete its mark.
void rewriteDocument(const FileTable& files, OutputFile& document, std::string_view sortedFile) {
  const MappedFile sorted(files.path(Slot::kWorkFile), sortedFile);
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

}  // namespace

std::string headerParagraph() {
  StringSink header;
  writeHeaderParagraph(header);
  return header.bytes();
}

bool isFinishedDocument(InputFile& document) {
  const std::string header = headerParagraph();
  const std::int64_t size = document.sizeWhenOpened();
  if (size < static_cast<std::int64_t>(header.size())) return false;
  std::string bytes(header.size(), '\0');
  document.seekTo(0);
  if (document.read(bytes.data(), bytes.size()) != bytes.size() || bytes != header) return false;
  const std::int64_t after = size - static_cast<std::int64_t>(header.size());
  if (after == 0) return true;
  const std::int64_t longest =
      static_cast<std::int64_t>(kRecordPartWidth + 1 + fileNamesLineWidth() + kLineEnd.size());
  bytes.resize(static_cast<std::size_t>(std::min(after, longest)));
  document.seekTo(size - static_cast<std::int64_t>(bytes.size()));
  return document.read(bytes.data(), bytes.size()) == bytes.size() &&
         endsWithRecordParagraph(bytes);
}

void assembleDocument(const FileTable& files, ConversionResult& conversion, RunMark& mark,
                      Console& console, Keyboard& keyboard) {
  const std::string sortedFile = sortRecordLines(files, conversion, console);
  checkForBreak(keyboard);
  rewriteDocument(files, *conversion.document, sortedFile);
  // Written through its own descriptor, the document is finished only where its name still
  // leads to it.
  if (factsOf(files.path(Slot::kDocument)).identity != conversion.documentIdentity) {
    failReplacedWhileRunning(std::string(FileTable::name(Slot::kDocument)));
  }
  checkForBreak(keyboard);
  conversion.releaser->hold(files.path(Slot::kWorkFile));
  removeIfStill(files.path(Slot::kWorkFile), sortedFile);
  conversion.releaser->release();
  // The last change of a finished run: from here on VESTIBAR.DOC is a finished document. The
  // folder's names (the backup's, the new document's) reach the disk before it, and the mark's
  // going reaches the disk before the run says so: a mark that a power loss brought back would
  // make the next run take the finished document for an unfinished one and drop it.
  syncFolder(files.folder());
  mark.remove();
  syncFolder(files.folder());
  toStatusRow(console);
  writeStatusLine(console, "Ready.");
  console.bell();
}

}  // namespace vestibar
