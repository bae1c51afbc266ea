#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "view/document_layout.h"

namespace vestibar {

// The fields of a call as vestibar-view exports and shows them, written once: the columns of the
// CSV form and its header row, the columns of the sheet with their widths and the kinds of their
// cells, the columns of the page's table of calls, and what knows a call among several documents
// all follow this table, in its order. A field added here is exported by --csv and --xlsx, shown
// by --html where it has a heading (its column's width is page.css's), and part of what tells two
// calls apart.

// What a field's cell of the sheet holds; a text that is none of its kind stays text.
enum class FieldKind {
  kText,
  kDate,     // "1996-03-11" as a day
  kTime,     // "09:10:00" as a time of day
  kSeconds,  // "205.0" as a number, which the page sets right and sorts by value
};

struct CallField {
  // The CSV header row's name of the field, the sheet's heading of its column, and the class of
  // the page's column.
  std::string_view name;
  // The heading of the page's column; empty where the page has no column of its own for it.
  std::string_view heading;
  // The width of the sheet's column, in characters of the default font.
  double sheetWidth;
  FieldKind kind;
  // The field's text in the call, in code page 437.
  std::string_view (*text)(const CallEntry& call);
  // The class of the page's cells of the field, by which page.css styles them; none where it
  // styles them as any cell. Short: a page of 65534 calls holds it as many times.
  std::string_view pageCellClass = {};
  // The field whose text orders the page's rows of equal text in this one, or none.
  std::string_view pageThenBy = {};
};

inline constexpr std::array<CallField, 7> kCallFields = {{
    {"date", "Date", 11, FieldKind::kDate,
     [](const CallEntry& call) -> std::string_view { return call.date; }, "dt", "start"},
    {"start", "Start", 9, FieldKind::kTime,
     [](const CallEntry& call) -> std::string_view { return call.start; }, "tm"},
    {"duration", "Seconds", 10, FieldKind::kSeconds,
     [](const CallEntry& call) -> std::string_view { return call.duration; }},
    {"remote", "Remote station", 29, FieldKind::kText,
     [](const CallEntry& call) -> std::string_view { return call.remote; }},
    {"status", "Status", 19, FieldKind::kText,
     [](const CallEntry& call) -> std::string_view { return call.status; }, "st"},
    {"files", "File names", 52, FieldKind::kText,
     [](const CallEntry& call) -> std::string_view { return call.files; }, "fn"},
    // The page marks the cut after the file names instead.
    {"files_cut",
     {},
     10,
     FieldKind::kText,
     [](const CallEntry& call) -> std::string_view { return call.filesCut ? "yes" : "no"; }},
}};

// The column that follows the fields where several documents are read, as --csv and the sheet
// have it: the name of the document that holds the call, a name of the command line, which no
// call gives.
inline constexpr CallField kDocumentField = {"document", {}, 24, FieldKind::kText, nullptr};

// The place of the field of this name in kCallFields; kCallFields.size() where no field has it.
constexpr std::size_t fieldPlace(std::string_view name) {
  std::size_t place = 0;
  while (place < kCallFields.size() && kCallFields[place].name != name) ++place;
  return place;
}

}  // namespace vestibar
