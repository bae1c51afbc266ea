#include "run/document_assembly.h"

#include <string>

#include "host/files/files.h"
#include "run/line_sort.h"
#include "run/progress.h"
#include "run/run_mark.h"
#include "run/text_lines.h"
#include "text/document_format.h"
#include "text/program_templates.h"
#include "text/record_geometry.h"

namespace vestibar {
namespace {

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
  const std::string& header = headerParagraph();
  document.startOverAt(static_cast<std::int64_t>(header.size()));
  // Buys about 4% of a run's wall-clock time (alternating pairs of full-size runs, ext4).
  document.writeBehind();
  TextLines lines(sorted.bytes());
  const RecordGeometry& geometry = recordGeometry();
  std::string_view line;
  while (lines.next(line)) writeRecordParagraph(document, geometry, line);
  document.finish();
  document.sync();
  document.writeAtStart(header);
  document.sync();
  FileFacts written = document.facts();
  document.close();
  return written;
}

}  // namespace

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
  removeIfStill(files.path(Slot::kWorkFile), sortedFile);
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
