// The workbook writer of the Windows build, which has no libxlsxwriter: the few XML parts of a
// workbook of one sheet (Office Open XML), laid out as libxlsxwriter lays them out for the Linux
// build, in the package of ooxml_package.h.

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "view/ooxml_package.h"
#include "view/sheet_cells.h"
#include "view/workbook.h"

namespace vestibar {
namespace {

constexpr std::string_view kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// The styles, by their numbers in styles.xml's cellXfs.
constexpr int kHeaderStyle = 1;
// This and the next two follow the order in which stylesPart() writes its formats. Style 0, the
// plain one, is used for text cells and is left out of their markup.
constexpr int kDateStyle = 2;
constexpr int kTimeStyle = 3;
constexpr int kSecondsStyle = 4;

// XML text: the markup characters as entities, and the control characters that XML cannot hold
// (all but tab and line feed) as the spreadsheet's _xHHHH_.
void appendEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (byte < 0x20 && c != '\t' && c != '\n') {
      char escape[8];
      // Seven characters and the null: a byte below 0x20 has two hex digits.
      static_cast<void>(std::snprintf(escape, sizeof escape, "_x%04X_", byte));
      out += escape;
    } else {
      out += c;
    }
  }
}

// A number as libxlsxwriter writes it: 16 significant digits.
std::string numberText(double value) {
  char text[32];
  // 32 bytes hold any double so: a sign, 16 digits, the point and an exponent of 5.
  static_cast<void>(std::snprintf(text, sizeof text, "%.16G", value));
  return text;
}

// A width in characters as the sheet stores it: the digit's 7 pixels and the cell's 5 of
// padding, in 256ths of a character.
std::string storedWidth(double width) {
  constexpr int kDigit = 7;
  constexpr int kPadding = 5;
  // libxlsxwriter rounds a width so, and the sheets of the two writers are the same.
  // NOLINTNEXTLINE(bugprone-incorrect-roundings)
  const auto pixels = static_cast<unsigned>(width * kDigit + 0.5) + kPadding;
  const auto units = static_cast<unsigned>(pixels / static_cast<double>(kDigit) * 256.0);
  return numberText(units / 256.0);
}

// The column's letter: A for the first.
char columnLetter(std::size_t column) { return static_cast<char>('A' + column); }

std::string cellName(std::size_t column, std::size_t row) {
  return std::string(1, columnLetter(column)) + std::to_string(row);
}

// The cell of the last column in the row.
std::string lastCellName(std::size_t columns, std::size_t row) {
  return cellName(columns - 1, row);
}

// The texts of the cells, each once, by their number in sharedStrings.xml.
class SharedStrings {
 public:
  // Gives a text its number, a new one at its first use. "V-OK", "R-OK", "V-OK" get 0, 1 and 0,
  // which leaves three uses and two texts.
  std::size_t number(const std::string& text) {
    ++uses_;
    const auto [entry, added] = numbers_.try_emplace(text, order_.size());
    // A std::map does not move its keys as it grows, so the pointer stays good. A copy of this
    // object would still point into the map of the first.
    if (added) order_.push_back(&entry->first);
    return entry->second;
  }

  std::string part() const {
    std::string xml(kXmlDeclaration);
    xml += "<sst xmlns=\"" + std::string(kMain) + "\" count=\"" + std::to_string(uses_) +
           "\" uniqueCount=\"" + std::to_string(order_.size()) + "\">";
    for (const std::string* text : order_) {
      // Blanks at either end stay only where the text says so.
      const bool keepBlanks = !text->empty() && (isBlank(text->front()) || isBlank(text->back()));
      xml += keepBlanks ? "<si><t xml:space=\"preserve\">" : "<si><t>";
      appendEscaped(xml, *text);
      xml += "</t></si>";
    }
    xml += "</sst>";
    return xml;
  }

 private:
  static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

  std::map<std::string, std::size_t> numbers_;
  // The map is sorted by text; this keeps the order of first use, in which a text's position is
  // its number.
  std::vector<const std::string*> order_;
  std::size_t uses_ = 0;
};

class SheetPart {
 public:
  SheetPart(std::size_t rows, std::size_t columns, SharedStrings& strings)
      : rows_(rows), columns_(columns), strings_(strings) {
    xml_ = std::string(kXmlDeclaration) + "<worksheet xmlns=\"" + std::string(kMain) +
           "\" xmlns:r=\"" + std::string(kOfficeRelationships) +
           "\"><dimension ref=\"A1:" + lastCellName(columns, rows) +
           "\"/><sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\"><pane ySplit=\"1\" "
           "topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/><selection "
           "pane=\"bottomLeft\"/></sheetView></sheetViews><sheetFormatPr "
           "defaultRowHeight=\"15\"/><cols>";
    for (std::size_t column = 0; column < columns; ++column) {
      const std::string number = std::to_string(column + 1);
      xml_ += "<col min=\"";
      xml_ += number;
      xml_ += "\" max=\"";
      xml_ += number;
      xml_ += "\" width=\"";
      xml_ += storedWidth(sheetColumn(column).sheetWidth);
      xml_ += "\" customWidth=\"1\"/>";
    }
    xml_ += "</cols><sheetData>";
  }

  void addHeader() {
    beginRow();
    for (std::size_t column = 0; column < columns_; ++column) {
      text(column, std::string(sheetColumn(column).name), kHeaderStyle);
    }
    xml_ += "</row>";
  }

  void addRow(const SheetRow& cells) {
    beginRow();
    for (std::size_t column = 0; column < columns_; ++column) {
      const SheetCell& cell = cells[column];
      switch (cell.kind) {
        case SheetCell::Kind::kEmpty:
          break;
        case SheetCell::Kind::kText:
          text(column, cell.text, 0);
          break;
        case SheetCell::Kind::kDate:
          number(column, cell.number, kDateStyle);
          break;
        case SheetCell::Kind::kTime:
          number(column, cell.number, kTimeStyle);
          break;
        case SheetCell::Kind::kSeconds:
          number(column, cell.number, kSecondsStyle);
          break;
      }
    }
    xml_ += "</row>";
  }

  std::string finish() && {
    xml_ += "</sheetData><autoFilter ref=\"A1:" + lastCellName(columns_, rows_) +
            "\"/><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
            "header=\"0.3\" footer=\"0.3\"/></worksheet>";
    return std::move(xml_);
  }

 private:
  void beginRow() {
    ++row_;
    xml_ += "<row r=\"" + std::to_string(row_) + "\" spans=\"1:" + std::to_string(columns_) + "\">";
  }

  // Leaves the start tag open, since text() still has to add the cell's type and number() only
  // closes it.
  void beginCell(std::size_t column, int style) {
    xml_ += "<c r=\"" + cellName(column, row_) + "\"";
    if (style != 0) xml_ += " s=\"" + std::to_string(style) + "\"";
  }

  void text(std::size_t column, const std::string& value, int style) {
    beginCell(column, style);
    // The type "s" makes the value an index into the shared strings, so a text such as "+49 30
    // 8812345" is not read as a number or formula.
    xml_ += " t=\"s\"><v>" + std::to_string(strings_.number(value)) + "</v></c>";
  }

  void number(std::size_t column, double value, int style) {
    beginCell(column, style);
    xml_ += "><v>" + numberText(value) + "</v></c>";
  }

  std::size_t rows_;
  std::size_t columns_;
  SharedStrings& strings_;
  std::string xml_;
  std::size_t row_ = 0;
};

// The relationship of a workbook's part, by the end of its type: "worksheet", "styles".
Relationship officeRelationship(std::string_view type, std::string_view target) {
  return {std::string(kOfficeRelationships) + "/" + std::string(type), std::string(target)};
}

std::string contentTypes() {
  constexpr std::string_view kOfficeDocument =
      "application/vnd.openxmlformats-officedocument.spreadsheetml.";
  std::vector<PartType> types;
  for (const auto& [part, type] : {std::pair{"/xl/workbook.xml", "sheet.main+xml"},
                                   std::pair{"/xl/worksheets/sheet1.xml", "worksheet+xml"},
                                   std::pair{"/xl/styles.xml", "styles+xml"},
                                   std::pair{"/xl/sharedStrings.xml", "sharedStrings+xml"}}) {
    types.push_back({part, std::string(kOfficeDocument) + type});
  }
  return contentTypesPart(types);
}

std::string workbookPart(std::size_t rows, std::size_t columns) {
  std::string xml(kXmlDeclaration);
  xml += "<workbook xmlns=\"" + std::string(kMain) + "\" xmlns:r=\"" +
         std::string(kOfficeRelationships) +
         "\"><bookViews><workbookView/></bookViews><sheets>"
         "<sheet name=\"" +
         std::string(kSheetName) +
         "\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
         "<definedNames><definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"0\" "
         "hidden=\"1\">" +
         std::string(kSheetName) + "!$A$1:$" + std::string(1, columnLetter(columns - 1)) + "$" +
         std::to_string(rows) + "</definedName></definedNames></workbook>";
  return xml;
}

std::string stylesPart() {
  std::string xml(kXmlDeclaration);
  xml += "<styleSheet xmlns=\"" + std::string(kMain) + "\"><numFmts count=\"3\">";
  int id = 164;  // the first number of a format of one's own
  for (const std::string_view format : {kDateFormat, kTimeFormat, kSecondsFormat}) {
    xml += "<numFmt numFmtId=\"" + std::to_string(id++) + "\" formatCode=\"" + std::string(format) +
           "\"/>";
  }
  xml +=
      "</numFmts><fonts count=\"2\">"
      "<font><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font>"
      "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family val=\"2\"/></font></fonts>"
      "<fills count=\"2\"><fill><patternFill patternType=\"none\"/></fill>"
      "<fill><patternFill patternType=\"gray125\"/></fill></fills>"
      "<borders count=\"2\"><border><left/><right/><top/><bottom/><diagonal/></border>"
      "<border><left/><right/><top/><bottom style=\"thin\"><color auto=\"1\"/></bottom>"
      "<diagonal/></border></borders>"
      "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
      "borderId=\"0\"/></cellStyleXfs><cellXfs count=\"5\">"
      "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
      "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"1\" xfId=\"0\" "
      "applyFont=\"1\" applyBorder=\"1\"/>";
  for (const int format : {164, 165, 166}) {
    xml += "<xf numFmtId=\"" + std::to_string(format) +
           "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>";
  }
  xml +=
      "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" "
      "builtinId=\"0\"/></cellStyles></styleSheet>";
  return xml;
}

std::string writeWorkbook(const std::vector<DocumentEntries>& documents, bool documentColumn) {
  const std::size_t rows = sheetRowsOf(documents);
  const std::size_t columns = sheetColumnCount(documentColumn);
  SharedStrings strings;
  SheetPart sheet(rows, columns, strings);
  sheet.addHeader();
  for (const DocumentEntries& document : documents) {
    const std::string* name = documentColumn ? &document.name : nullptr;
    for (const auto& row : document.rows) sheet.addRow(sheetRow(row, name));
  }
  ZipArchive zip("the workbook");
  zip.add("[Content_Types].xml", contentTypes());
  zip.add("_rels/.rels",
          relationshipsPart({officeRelationship("officeDocument", "xl/workbook.xml")}));
  zip.add("xl/_rels/workbook.xml.rels",
          relationshipsPart({officeRelationship("worksheet", "worksheets/sheet1.xml"),
                             officeRelationship("styles", "styles.xml"),
                             officeRelationship("sharedStrings", "sharedStrings.xml")}));
  zip.add("xl/workbook.xml", workbookPart(rows, columns));
  zip.add("xl/styles.xml", stylesPart());
  zip.add("xl/worksheets/sheet1.xml", std::move(sheet).finish());
  zip.add("xl/sharedStrings.xml", strings.part());
  return std::move(zip).finish();
}

}  // namespace

WorkbookWriter buildWorkbookWriter() { return writeWorkbook; }

}  // namespace vestibar
