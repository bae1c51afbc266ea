#include "run/document_assembly.h"

#include <algorithm>
#include <span>
#include <string>

#include "host/files.h"
#include "host/line_sort.h"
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

// Whether the rest of the document, from where it stands, is whole record paragraphs, each of at
// most `longest` bytes.
bool holdsWholeParagraphsOnly(InputFile& document, std::size_t longest) {
  std::string pending;
  std::string block(64 * 1024, '\0');
  for (;;) {
    const std::size_t count = document.read(block.data(), block.size());
    pending.append(block, 0, count);
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find(kLineEnd, start)) != std::string::npos;) {
      const std::string_view paragraph =
          std::string_view(pending).substr(start, end + kLineEnd.size() - start);
      if (paragraph.size() > longest || !endsWithRecordParagraph(paragraph)) return false;
      start = end + kLineEnd.size();
    }
    pending.erase(0, start);
    if (pending.size() > longest) return false;
    if (count == 0) return pending.empty();
  }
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

// The sort reads the record lines only while VESTIBAR.DOC is the document this run made, as it
// left it. The sorted lines go into VESTIBAR.TMP, made anew and named in the mark before a byte
// of them is written, no more open than the logs; gives VESTIBAR.TMP as the sort left it.
FileFacts sortRecordLines(const FileTable& files, const ConversionResult& conversion, RunMark& mark,
                          Console& console) {
  toStatusRow(console);
  writeStatusLine(console, "Sorting " + std::string(FileTable::name(Slot::kDocument)) + "...");
  FileFacts made;
  {
    const MappedFile lines(files.path(Slot::kDocument), conversion.documentFacts);
    OutputFile::Options options;
    options.withheld = conversion.withheld;
    OutputFile sorted(files.path(Slot::kWorkFile), options);
    mark.add(Slot::kWorkFile, sorted.facts());
    // The sorted lines take as many bytes as the record lines.
    sorted.reserve(lines.bytes().size());
    sortLines(lines.bytes(), sorted);
    sorted.finish();
    made = sorted.facts();
    sorted.close();
  }
  eraseStatusRow(console);
  console.setColours(kQuietForeground, kBackground);
  return made;
}

// The final document is written over the record lines, through the descriptor the run made the
// document with: the unsorted lines are dropped all the same, and their pages serve the document
// instead of being freed and taken anew. The header paragraph comes last, once every other byte
// is on the disk: until it stands there the file is no finished document, however a run that
// writes it is cut short (a kill, a full disk, a file-size limit, a power loss, a copy taken
// meanwhile). Gives the document as the run left it.
FileFacts rewriteDocument(const FileTable& files, OutputFile& document,
                          const FileFacts& sortedFile) {
  const MappedFile sorted(files.path(Slot::kWorkFile), sortedFile);
  const std::string header = headerParagraph();
  document.startOverAt(static_cast<std::int64_t>(header.size()));
  document.writeBehind();
  TextLines lines(sorted.bytes());
  const RecordGeometry& geometry = recordGeometry();
  std::string_view line;
  while (lines.next(line)) writeRecordParagraph(document, geometry, line);
  document.finish();
  document.sync();
  document.writeAtStart(header);
  document.sync();
  const FileFacts written = document.facts();
  document.close();
  return written;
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
  const auto paragraph = static_cast<std::int64_t>(recordGeometry().paragraphSize());
  const auto headerSize = static_cast<std::int64_t>(header.size());
  if (size < headerSize) return false;
  std::string bytes(header.size(), '\0');
  document.seekTo(0);
  if (document.read(bytes.data(), bytes.size()) != bytes.size() || bytes != header) return false;
  if (size == headerSize) return true;
  bytes.resize(static_cast<std::size_t>(std::min(size - headerSize, paragraph)));
  document.seekTo(size - static_cast<std::int64_t>(bytes.size()));
  if (document.read(bytes.data(), bytes.size()) != bytes.size() ||
      !endsWithRecordParagraph(bytes)) {
    return false;
  }
  // Every paragraph a run writes has the same size; a document of other sizes is finished only
  // where all of its paragraphs are whole.
  if ((size - headerSize) % paragraph == 0) return true;
  document.seekTo(headerSize);
  return holdsWholeParagraphsOnly(document, static_cast<std::size_t>(paragraph));
}

void assembleDocument(RunContext& run, ConversionResult& conversion) {
  const FileTable& files = run.files;
  const FileFacts sortedFile = sortRecordLines(files, conversion, run.mark, run.console);
  checkForBreak(run.keyboard);
  const FileFacts written = rewriteDocument(files, *conversion.document, sortedFile);
  // Written through its own descriptor, the document is finished only where its name still
  // leads to it, as the run left it.
  if (!isAsLeft(written, factsOf(files.path(Slot::kDocument)))) {
    failReplacedWhileRunning(std::string(FileTable::name(Slot::kDocument)));
  }
  checkForBreak(run.keyboard);
  run.releaser.hold(files.path(Slot::kWorkFile));
  removeIfStill(files.path(Slot::kWorkFile), sortedFile);
  run.releaser.release();
  // The last change of a finished run: from here on VESTIBAR.DOC is a finished document. The
  // folder's names (the backup's, the new document's) reach the disk before it, and the mark's
  // going reaches the disk before the run says so: a mark that a power loss brought back would
  // make the next run take the finished document for an unfinished one and drop it.
  syncFolder(files.folder());
  run.mark.remove();
  syncFolder(files.folder());
  toStatusRow(run.console);
  writeStatusLine(run.console, "Ready.");
  run.console.bell();
}

}  // namespace vestibar
