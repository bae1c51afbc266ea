#include "run/document_assembly.h"

#include <algorithm>
#include <span>
#include <string>

#include "host/command_interpreter.h"
#include "host/files.h"
#include "run/progress.h"
#include "run/run_mark.h"
#include "run/text_lines.h"
#include "text/format_using.h"
#include "text/program_templates.h"
#include "text/record_geometry.h"

namespace vestibar {
namespace {


void writeFileNamesLine(ByteSink& document, LineTemplate lineTemplate, std::string_view text) {
  const TemplateValue value = text;
  formatUsing(document, lineTemplate, std::span(&value, 1));
}

void writeHeaderParagraph(ByteSink& document) {
  document.write(headerText);
  document.write(std::string_view(&kParagraphLineSeparator, 1));
  writeFileNamesLine(document, std::string(fileNamesTemplate) + "   ", "Filename/s:");
  document.write(std::string_view(&kParagraphLineSeparator, 1));
  document.write(ruleLine);
  document.write(kLineEnd);
}

// Whether `tail`, the last bytes of a document, ends with a whole record paragraph: 0x0B, then
// the file-names line (its blanks, the names, three blanks or "..."), then CR LF. What stands
// before the 0x0B is the record part, whatever its bytes.
bool endsWithRecordParagraph(std::string_view tail) {
  const RecordGeometry& geometry = recordGeometry();
  const std::size_t namesLine = geometry.secondLineWidth();
  if (tail.size() < 1 + namesLine + kLineEnd.size() || !tail.ends_with(kLineEnd)) return false;
  const std::size_t separator = tail.size() - kLineEnd.size() - namesLine - 1;
  if (tail[separator] != kParagraphLineSeparator) return false;
  const std::string_view names = tail.substr(separator + 1, namesLine);
  const std::string_view mark = names.substr(namesLine - kMoreFileNamesMark.size());
  return names.find_first_not_of(' ') >= geometry.fileNamesColumn &&
         (mark == kNoMoreFileNamesMark || mark == kMoreFileNamesMark);
}

// The paragraph of a sorted line, laid out whole in the document's buffer where it has space.
void writeRecordParagraph(ByteSink& document, const RecordGeometry& geometry,
                          std::string_view line) {
  char* const space = document.space(geometry.paragraphSize());
  if (space == nullptr) {
    document.write(geometry.paragraphOf(line, true));
    return;
  }
  document.commit(geometry.layOutParagraph(line, space, true));
}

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
  const RecordGeometry& geometry = recordGeometry();
  std::string_view line;
  while (lines.next(line)) writeRecordParagraph(document, geometry, line);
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
  const auto longest = static_cast<std::int64_t>(recordGeometry().paragraphSize());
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
