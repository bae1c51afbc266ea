/*
 * Builds the fixed header bytes and judges from a document's bytes whether it is complete. The
 * check compares the document's start with the header paragraph, then tests its tail as a record
 * paragraph. It reads the whole body only when the size behind the header is not a multiple of the
 * paragraph size.
 */
#include "text/document_format.h"

#include <algorithm>
#include <span>

#include "text/format_using.h"
#include "text/program_templates.h"
#include "text/record_geometry.h"

namespace vestibar {
namespace {

constexpr std::size_t kHeaderLineWidth = 80;

std::string makeHeaderText() {
  std::string line(kHeaderLineWidth, ' ');
  for (const HeaderLabel& label : kHeaderLabels) {
    // Columns count from 1, so "Note:" at 64 fills indexes 63 to 67; replacing equal lengths keeps
    // the line at 80 bytes.
    line.replace(label.column - 1, label.text.size(), label.text);
  }
  line[kDateTimeSeparatorColumn - 1] = kDateTimeSeparator;
  return line;
}

std::string makeHeaderParagraph() {
  StringSink header;
  header.write(headerText());
  header.write(std::string_view(&kParagraphLineSeparator, 1));
  const TemplateValue label = kFileNamesLabel;
  formatUsing(header, std::string(fileNamesTemplate) + std::string(kNoMoreFileNamesMark),
              std::span(&label, 1));
  header.write(std::string_view(&kParagraphLineSeparator, 1));
  header.write(ruleLine);
  header.write(kLineEnd);
  return header.bytes();
}

// Whether the rest of the document, from where it stands, is whole record paragraphs, each of at
// most `longest` bytes.
bool holdsWholeParagraphsOnly(InputFile& document, std::size_t longest) {
  // Keeps the bytes behind the last line end found, so a paragraph or a CR LF split between two
  // reads is joined before the next search.
  std::string pending;
  std::string block(std::size_t{64} * 1024, '\0');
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
    // These bytes hold no line end yet, so they could only become an oversized paragraph; stopping
    // also bounds the buffer.
    if (pending.size() > longest) return false;
    if (count == 0) return pending.empty();
  }
}

}  // namespace

const std::string& headerText() {
  static const std::string text = makeHeaderText();
  return text;
}

const std::string& headerParagraph() {
  static const std::string paragraph = makeHeaderParagraph();
  return paragraph;
}

bool endsWithRecordParagraph(std::string_view tail) {
  const RecordGeometry& geometry = recordGeometry();
  const std::size_t namesLine = geometry.secondLineWidth();
  // The length is tested first because the unsigned subtraction below would wrap on a shorter
  // tail.
  if (tail.size() < 1 + namesLine + kLineEnd.size() || !tail.ends_with(kLineEnd)) return false;
  // With an 80-byte names line, a 163-byte tail has its separator at index 80.
  const std::size_t separator = tail.size() - kLineEnd.size() - namesLine - 1;
  if (tail[separator] != kParagraphLineSeparator) return false;
  const std::string_view names = tail.substr(separator + 1, namesLine);
  const std::string_view mark = names.substr(namesLine - kMoreFileNamesMark.size());
  // An entirely blank names line passes too: the search then gives npos, which is above every
  // column.
  return names.find_first_not_of(' ') >= geometry.fileNamesColumn &&
         (mark == kNoMoreFileNamesMark || mark == kMoreFileNamesMark);
}

bool isFinishedDocument(InputFile& document) {
  const std::string& header = headerParagraph();
  const std::int64_t size = document.sizeWhenOpened();
  const auto paragraph = static_cast<std::int64_t>(recordGeometry().paragraphSize());
  const auto headerSize = static_cast<std::int64_t>(header.size());
  if (size < headerSize) return false;
  std::string bytes(header.size(), '\0');
  document.seekTo(0);
  if (document.read(bytes.data(), bytes.size()) != bytes.size() || bytes != header) return false;
  if (size == headerSize) return true;
  // A body shorter than one full paragraph is read whole, so the tail never reaches back into the
  // header.
  bytes.resize(static_cast<std::size_t>(std::min(size - headerSize, paragraph)));
  document.seekTo(size - static_cast<std::int64_t>(bytes.size()));
  if (document.read(bytes.data(), bytes.size()) != bytes.size() ||
      !endsWithRecordParagraph(bytes)) {
    return false;
  }
  // Every paragraph a run writes has the same size; a document of other sizes is finished only
  // where all of its paragraphs are whole.
  if ((size - headerSize) % paragraph == 0) return true;
  // The tail read moved the position, and the scan starts wherever the document stands.
  document.seekTo(headerSize);
  return holdsWholeParagraphsOnly(document, static_cast<std::size_t>(paragraph));
}

}  // namespace vestibar
