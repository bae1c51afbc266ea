#include "text/record_geometry.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "text/program_templates.h"

namespace vestibar {
namespace {


// The columns from `first` on, as many of `count` as the line has; none past its end.
std::string_view columns(std::string_view line, std::size_t first, std::size_t count) {
  return line.substr(std::min(first, line.size()), count);
}

char* append(char* at, std::string_view bytes) {
  if (!bytes.empty()) std::memcpy(at, bytes.data(), bytes.size());
  return at + bytes.size();
}

// A line that holds every column its paragraph shows: each piece is copied whole. Where the
// sizes are given to the compiler, it copies them in place instead of calling memcpy.
template <std::size_t kPart, std::size_t kShown>
std::size_t layOutWholeLine(const RecordGeometry& geometry, std::string_view line, char* out,
                            bool lineEnd) {
  const std::size_t part = kPart != 0 ? kPart : geometry.recordPartWidth;
  const std::size_t shown = kShown != 0 ? kShown : geometry.fileNamesShown;
  char* at = out;
  std::memcpy(at, line.data(), part);
  at += part;
  *at++ = kParagraphLineSeparator;
  const std::string& image = geometry.fileNamesImage;
  // NOLINTNEXTLINE(bugprone-not-null-terminated-result): a paragraph's bytes, no C string.
  std::memcpy(at, image.data(), image.size());
  std::memcpy(at + geometry.fileNamesColumn, line.data() + part, shown);
  at += image.size();
  constexpr std::size_t kMark = kNoMoreFileNamesMark.size();
  const bool noMore =
      std::memcmp(line.data() + part + shown, kNoMoreFileNamesMark.data(), kMark) == 0;
  std::memcpy(at, (noMore ? kNoMoreFileNamesMark : kMoreFileNamesMark).data(), kMark);
  at += kMark;
  if (lineEnd) at = append(at, kLineEnd);
  return static_cast<std::size_t>(at - out);
}

}  // namespace

std::size_t RecordGeometry::layOutParagraph(std::string_view line, char* out, bool lineEnd) const {
  if (line.size() >= markColumnInLine() + kNoMoreFileNamesMark.size()) {
    // The sizes of the program's own templates, given to the compiler; any other geometry lays
    // out its lines the same way, only with the sizes it has.
    if (recordPartWidth == 80 && fileNamesShown == 50) {
      return layOutWholeLine<80, 50>(*this, line, out, lineEnd);
    }
    return layOutWholeLine<0, 0>(*this, line, out, lineEnd);
  }
  char* at = append(out, columns(line, 0, recordPartWidth));
  *at++ = kParagraphLineSeparator;
  std::memcpy(at, fileNamesImage.data(), fileNamesImage.size());
  const std::string_view shown = columns(line, recordPartWidth, fileNamesShown);
  if (!shown.empty()) std::memcpy(at + fileNamesColumn, shown.data(), shown.size());
  at += fileNamesImage.size();
  const std::string_view mark = columns(line, markColumnInLine(), kNoMoreFileNamesMark.size());
  at = append(at, mark == kNoMoreFileNamesMark ? kNoMoreFileNamesMark : kMoreFileNamesMark);
  if (lineEnd) at = append(at, kLineEnd);
  return static_cast<std::size_t>(at - out);
}

std::string RecordGeometry::paragraphOf(std::string_view line, bool lineEnd) const {
  std::string paragraph(paragraphSize(), '\0');
  paragraph.resize(layOutParagraph(line, paragraph.data(), lineEnd));
  return paragraph;
}

std::optional<RecordGeometry> geometryOf(LineTemplate recordPart, LineTemplate tail,
                                         LineTemplate fileNamesLine) {
  const LinePlan record(recordPart);
  const LinePlan tailPlan(tail);
  const LinePlan fileNames(fileNamesLine);
  const auto& fields = record.placements();
  if (fields.size() != 6 || tailPlan.placements().size() != 1 ||
      fileNames.placements().size() != 1 || tailPlan.placements()[0].numeric ||
      fileNames.placements()[0].numeric) {
    return std::nullopt;
  }
  // Only the duration, the fourth, is a number.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].numeric != (i == 3)) return std::nullopt;
  }
  RecordGeometry geometry;
  LinePlan::Placement fileNamesInLine = tailPlan.placements()[0];
  fileNamesInLine.column += record.width();
  geometry.fields = {.year = fields[0],
                     .monthDay = fields[1],
                     .start = fields[2],
                     .duration = fields[3],
                     .remote = fields[4],
                     .status = fields[5],
                     .fileNames = fileNamesInLine};
  geometry.recordPartWidth = record.width();
  geometry.lineWidth = record.width() + tailPlan.width();
  geometry.fileNamesImage = fileNames.image();
  geometry.fileNamesColumn = fileNames.placements()[0].column;
  geometry.fileNamesShown = fileNames.placements()[0].width;
  return geometry;
}

const RecordGeometry& recordGeometry() {
  static const RecordGeometry geometry = [] {
    const std::optional<RecordGeometry> program =
        geometryOf(recordTemplate, recordTailTemplate, fileNamesTemplate);
    if (!program) throw std::logic_error("the program's templates are of another shape");
    return *program;
  }();
  return geometry;
}

}  // namespace vestibar
