#include "run/document_assembly.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "host/command_interpreter.h"
#include "host/files.h"
#include "run/progress.h"
#include "run/run_mark.h"
#include "text/format_using.h"
#include "text/program_templates.h"

namespace vestibar {
namespace {

constexpr char kLineSeparator = '\x0B';
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kMoreMark = "...";
constexpr std::string_view kNoMoreMark = "   ";
constexpr std::size_t kRecordPartWidth = 80;
constexpr std::size_t kFileNamesShown = 50;
constexpr std::size_t kMarkColumns = 3;

// Reads the sorted file as text lines: a carriage return ends a line and takes a line feed
// directly after it along; a line feed alone stays in the line; NUL bytes are dropped; the byte
// 0x1A ends the file. A last line without a line end is a line as well.
class TextLineReader {
 public:
  explicit TextLineReader(ByteSource& source) : source_(source) {}

  // The next line without its line end; false at the end of the file.
  bool next(std::string& line) {
    line.clear();
    bool any = false;
    while (fill()) {
      const std::size_t run = plainRun();
      if (run > 0) {
        line.append(buffer_.data() + begin_, run);
        begin_ += run;
        any = true;
        continue;
      }
      const char byte = buffer_[begin_];
      if (byte == kEndOfFile) {
        ended_ = true;
        break;
      }
      ++begin_;
      any = true;
      if (byte == '\r') {
        if (fill() && buffer_[begin_] == '\n') ++begin_;
        return true;
      }
      // Otherwise a NUL byte, which is dropped.
    }
    return any;
  }

 private:
  static constexpr char kEndOfFile = '\x1A';

  // True while unread bytes are buffered, reading more when the buffer is used up.
  bool fill() {
    if (ended_) return false;
    if (begin_ == end_) {
      begin_ = 0;
      end_ = source_.read(buffer_.data(), buffer_.size());
      if (end_ == 0) ended_ = true;
    }
    return !ended_;
  }

  // The number of buffered bytes, from the current one on, that are copied into the line as
  // they stand.
  std::size_t plainRun() const {
    const char* first = buffer_.data() + begin_;
    const char* last = buffer_.data() + end_;
    for (const char special : {'\r', '\0', kEndOfFile}) {
      if (const void* found = std::memchr(first, special, static_cast<std::size_t>(last - first))) {
        last = static_cast<const char*>(found);
      }
    }
    return static_cast<std::size_t>(last - first);
  }

  ByteSource& source_;
  std::array<char, 65536> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
};

// The columns from `first` on, as many of `count` as the line has; none past its end.
std::string_view columns(std::string_view line, std::size_t first, std::size_t count) {
  return line.substr(std::min(first, line.size()), count);
}

void writeFileNamesLine(ByteSink& document, LineTemplate lineTemplate, std::string_view text) {
  const TemplateValue value = text;
  formatUsing(document, lineTemplate, std::span(&value, 1));
}

void writeHeaderParagraph(ByteSink& document) {
  document.write(headerText);
  document.write(std::string_view(&kLineSeparator, 1));
  writeFileNamesLine(document, std::string(fileNamesTemplate) + "   ", "Filename/s:");
  document.write(std::string_view(&kLineSeparator, 1));
  document.write(std::string(kRecordPartWidth, '\xC4'));
  document.write(kLineEnd);
}

// Columns 1 to 80 of the line; then columns 81 to 130 below them; then "..." when columns 131 to
// 133 are anything but three blanks, the mark that the file names go on.
void writeRecordParagraph(ByteSink& document, std::string_view line) {
  document.write(columns(line, 0, kRecordPartWidth));
  document.write(std::string_view(&kLineSeparator, 1));
  writeFileNamesLine(document, fileNamesTemplate, columns(line, kRecordPartWidth, kFileNamesShown));
  const std::string_view mark = columns(line, kRecordPartWidth + kFileNamesShown, kMarkColumns);
  document.write(mark == kNoMoreMark ? kNoMoreMark : kMoreMark);
  document.write(kLineEnd);
}

void sortRecordLines(const FileTable& files, Console& console) {
  toStatusRow(console);
  writeStatusLine(console, "Sorting " + std::string(FileTable::name(Slot::kDocument)) + "...");
  runCommand("SORT < " + std::string(FileTable::name(Slot::kDocument)) + " > " +
                 std::string(FileTable::name(Slot::kWorkFile)),
             files.folder());
  eraseStatusRow(console);
  console.setColours(kQuietForeground, kBackground);
}

// The sorted lines are opened before the document is re-created, so a missing sort output
// leaves the unsorted lines in the document.
void rewriteDocument(const FileTable& files) {
  InputFile sorted(files.path(Slot::kWorkFile));
  OutputFile document(files.path(Slot::kDocument));
  writeHeaderParagraph(document);
  TextLineReader lines(sorted);
  std::string line;
  while (lines.next(line)) writeRecordParagraph(document, line);
  sorted.close();
  document.close();
}

}  // namespace

void assembleDocument(const FileTable& files, const ConversionResult& conversion, Console& console,
                      Keyboard& keyboard) {
  sortRecordLines(files, console);
  checkForBreak(keyboard);
  rewriteDocument(files);
  checkForBreak(keyboard);
  removeFile(files.path(Slot::kWorkFile));
  if (conversion.logVersion == "3.00") {
    removeFile(files.path(Slot::kVoiceLog));
    removeFile(files.path(Slot::kFaxLog));
  }
  // The last change of a finished run: from here on VESTIBAR.DOC is a finished document.
  removeRunMark(files);
  toStatusRow(console);
  writeStatusLine(console, "Ready.");
  console.bell();
}

}  // namespace vestibar
