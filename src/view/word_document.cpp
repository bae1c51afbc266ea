#include "view/word_document.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <utility>
#include <variant>

#include "view/call_summary.h"
#include "view/cp437.h"
#include "view/html_text.h"
#include "view/ooxml_package.h"
#include "view/plain_text.h"

namespace vestibar {
namespace {

// ---------------------------------------------------------------------------------------------
// The page and the font, in the units of the file: twentieths of a point (twips) for lengths,
// half points for the font's size.

constexpr std::string_view kFont = "Courier New";
constexpr int kFontHalfPoints = 18;  // 9 pt: 5.4 pt a column, 432 pt (152 mm) for 80 of them
// A4 in portrait.
constexpr int kPageWidth = 11906;
constexpr int kPageHeight = 16838;
// 15 mm at either side leave 180 mm for the lines. At the top the page header stands 10 mm
// below the edge, and its four lines end above the calls at 28 mm; the footer stands 10 mm above
// the bottom edge, below the calls' 20 mm.
constexpr int kSideMargin = 850;
constexpr int kTopMargin = 1587;
constexpr int kBottomMargin = 1134;
constexpr int kHeaderDistance = 567;
constexpr int kFooterDistance = 567;
// 3 pt between two calls, 6 pt below the page header's rule.
constexpr int kSpaceAfterCall = 60;
constexpr int kSpaceAfterHeader = 120;

constexpr std::string_view kMain = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr std::string_view kWordType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.";
constexpr std::string_view kCallStyle = "Call";
constexpr std::string_view kHeaderStyle = "Header";
constexpr std::string_view kFooterStyle = "Footer";

// The parts of the document, and which of the document's relationships leads to each: the
// footer, shared by every section, is rId4, and the page header of document n (from 1) rId(4+n).
constexpr std::string_view kFooterId = "rId4";
std::string headerPartName(std::size_t document) {
  return "header" + std::to_string(document + 1) + ".xml";
}
std::string headerId(std::size_t document) { return "rId" + std::to_string(document + 5); }

// ---------------------------------------------------------------------------------------------
// Text

// Appends UTF-8 text as the text of an XML element: well-formed, the markup characters as
// entities, and each control character (C0, DEL, C1) and each character that XML 1.0 forbids
// (U+FFFE, U+FFFF) as U+FFFD, one character for one, so that no column moves.
void appendXmlText(std::string& out, std::string_view text) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  const std::string utf8 = wellFormedUtf8(text);
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const auto next = [&](std::size_t k) {
      return i + k < utf8.size() ? static_cast<unsigned char>(utf8[i + k]) : 0;
    };
    if (byte == '&') {
      out += "&amp;";
    } else if (byte == '<') {
      out += "&lt;";
    } else if (byte == '>') {
      out += "&gt;";
    } else if (byte < 0x20 || byte == 0x7F) {
      out += kReplacement;
    } else if (byte == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) {  // U+0080 to U+009F
      out += kReplacement;
      i += 1;
    } else if (byte == 0xEF && next(1) == 0xBF && next(2) >= 0xBE) {  // U+FFFE, U+FFFF
      out += kReplacement;
      i += 2;
    } else {
      out += utf8[i];
    }
  }
}

// A line of a paragraph as the text view shows it: 0xFF as a blank, the rest from code page 437,
// without the blanks at its end.
std::string lineText(std::string_view cp437Line) {
  std::string line(cp437Line);
  for (char& c : line) {
    if (c == kBlankPlace) c = ' ';
  }
  std::string text = cp437AsUtf8(line);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// ---------------------------------------------------------------------------------------------
// Paragraphs

// The font and its size, on every run.
void appendRunProperties(std::string& out) {
  out += "<w:rPr><w:rFonts w:ascii=\"";
  out += kFont;
  out += "\" w:hAnsi=\"";
  out += kFont;
  out += "\" w:eastAsia=\"";
  out += kFont;
  out += "\" w:cs=\"";
  out += kFont;
  out += "\"/><w:sz w:val=\"" + std::to_string(kFontHalfPoints) + "\"/><w:szCs w:val=\"" +
         std::to_string(kFontHalfPoints) + "\"/></w:rPr>";
}

// One run of UTF-8 lines, each after the first behind a line break.
void appendRun(std::string& out, const std::vector<std::string>& lines) {
  out += "<w:r>";
  appendRunProperties(out);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += "<w:br/>";
    out += "<w:t xml:space=\"preserve\">";
    appendXmlText(out, lines[i]);
    out += "</w:t>";
  }
  out += "</w:r>";
}

// The lines of a paragraph of the document, as the text view shows them.
std::vector<std::string> paragraphText(std::string_view cp437Paragraph) {
  std::vector<std::string> lines;
  for (const std::string_view line : paragraphLines(cp437Paragraph)) {
    lines.push_back(lineText(line));
  }
  return lines;
}

// A paragraph of the given style and lines; `more` holds further properties (the spacing, the
// properties of the section it ends), in their order after the style.
void appendParagraph(std::string& out, std::string_view style,
                     const std::vector<std::string>& lines, std::string_view more = {}) {
  out += "<w:p><w:pPr><w:pStyle w:val=\"";
  out += style;
  out += "\"/>";
  out += more;
  out += "</w:pPr>";
  appendRun(out, lines);
  out += "</w:p>";
}

// ---------------------------------------------------------------------------------------------
// The parts

std::string partBegin(std::string_view element) {
  std::string xml(kXmlDeclaration);
  xml += "<w:";
  xml += element;
  xml += " xmlns:w=\"";
  xml += kMain;
  xml += "\" xmlns:r=\"";
  xml += kOfficeRelationships;
  xml += "\">";
  return xml;
}

// What every section has, the footer and the page, and the end of its properties.
std::string pageProperties() {
  return "<w:footerReference w:type=\"default\" r:id=\"" + std::string(kFooterId) +
         "\"/><w:pgSz w:w=\"" + std::to_string(kPageWidth) + "\" w:h=\"" +
         std::to_string(kPageHeight) + "\"/><w:pgMar w:top=\"" + std::to_string(kTopMargin) +
         "\" w:right=\"" + std::to_string(kSideMargin) + "\" w:bottom=\"" +
         std::to_string(kBottomMargin) + "\" w:left=\"" + std::to_string(kSideMargin) +
         "\" w:header=\"" + std::to_string(kHeaderDistance) + "\" w:footer=\"" +
         std::to_string(kFooterDistance) + "\" w:gutter=\"0\"/></w:sectPr>";
}

// The properties of the section of document n: its page header, the footer, the page.
std::string sectionProperties(std::size_t document) {
  return "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"" + headerId(document) + "\"/>" +
         pageProperties();
}

// The paragraph that a row of a document holds.
std::string_view rowParagraph(const std::variant<CallEntry, MisfitEntry>& row) {
  if (const CallEntry* call = std::get_if<CallEntry>(&row)) return call->paragraph;
  return std::get<MisfitEntry>(row).paragraph;
}

std::string documentPart(const std::vector<DocumentEntries>& documents) {
  std::size_t rows = 0;
  for (const DocumentEntries& document : documents) rows += document.rows.size();
  std::string xml = partBegin("document");
  xml.reserve(4096 + rows * 400);
  xml += "<w:body>";
  if (documents.empty()) {
    appendParagraph(xml, kCallStyle, {"No document was read."});
    xml += "<w:sectPr>" + pageProperties();
  }
  for (std::size_t n = 0; n < documents.size(); ++n) {
    const DocumentEntries& document = documents[n];
    // Every section but the last ends with its last paragraph, which holds its properties.
    const bool last = n + 1 == documents.size();
    const std::string ending = last ? std::string() : sectionProperties(n);
    if (document.rows.empty()) {
      appendParagraph(
          xml, kCallStyle,
          {document.repeats > 0 ? "Each call of the document stands in the documents before it."
                                : "The document holds no calls."},
          ending);
    }
    for (std::size_t i = 0; i < document.rows.size(); ++i) {
      const bool ends = i + 1 == document.rows.size();
      appendParagraph(xml, kCallStyle, paragraphText(rowParagraph(document.rows[i])),
                      ends ? std::string_view(ending) : std::string_view());
    }
    if (last) xml += sectionProperties(n);
  }
  xml += "</w:body></w:document>";
  return xml;
}

// The first and the last date of a document's calls, as UTF-8; empty without calls.
struct CallSpan {
  std::size_t calls = 0;
  std::string first;
  std::string last;
};

CallSpan callSpan(const DocumentEntries& document) {
  CallSpan span;
  for (const auto& row : document.rows) {
    const CallEntry* call = std::get_if<CallEntry>(&row);
    if (call == nullptr) continue;
    if (span.calls++ == 0 || call->date < span.first) span.first = call->date;
    if (call->date > span.last) span.last = call->date;
  }
  span.first = cp437AsUtf8(span.first);
  span.last = cp437AsUtf8(span.last);
  return span;
}

// "VESTIBAR.DOC: 12 calls from 1998-06-02 to 1998-06-04", or "VESTIBAR.DOC: no calls"; of a
// document of several, what it repeats of the documents before it too: "VESTIBAR.SIK: 2 calls
// from 1998-06-05 to 1998-06-05, and 12 repeats of earlier documents left out".
std::string headerTitle(const DocumentEntries& document) {
  const CallSpan span = callSpan(document);
  const std::string repeats =
      document.repeats == 0
          ? std::string()
          : plural(document.repeats, "repeat", "repeats") + " of earlier documents left out";
  if (span.calls == 0)
    return document.name + ": no calls" + (repeats.empty() ? "" : " but " + repeats);
  return document.name + ": " + plural(span.calls, "call", "calls") + " from " + span.first +
         " to " + span.last + (repeats.empty() ? "" : ", and " + repeats);
}

std::string headerPart(const DocumentEntries& document) {
  std::string xml = partBegin("hdr");
  appendParagraph(xml, kHeaderStyle, {headerTitle(document)});
  const std::string spacing = "<w:spacing w:after=\"" + std::to_string(kSpaceAfterHeader) + "\"/>";
  if (document.kind == DocumentKind::kUnfinished) {
    appendParagraph(xml, kHeaderStyle,
                    {"Left by a vestibar run that did not finish: the calls are unsorted and "
                     "have no header; run vestibar again in its folder."},
                    spacing);
  } else {
    appendParagraph(xml, kHeaderStyle, paragraphText(document.header), spacing);
  }
  xml += "</w:hdr>";
  return xml;
}

// A field whose result the word processor works out as it lays out the page: PAGE, NUMPAGES.
void appendField(std::string& out, std::string_view instruction) {
  out += "<w:fldSimple w:instr=\" ";
  out += instruction;
  out += " \"><w:r>";
  appendRunProperties(out);
  out += "</w:r></w:fldSimple>";
}

std::string footerPart() {
  std::string xml = partBegin("ftr");
  xml += "<w:p><w:pPr><w:pStyle w:val=\"";
  xml += kFooterStyle;
  xml += "\"/></w:pPr>";
  appendRun(xml, {"Page "});
  appendField(xml, "PAGE");
  appendRun(xml, {" of "});
  appendField(xml, "NUMPAGES");
  xml += "</w:p></w:ftr>";
  return xml;
}

std::string stylesPart() {
  std::string xml = partBegin("styles");
  xml += "<w:docDefaults><w:rPrDefault>";
  std::string properties;
  appendRunProperties(properties);
  // No spelling or grammar marks over numbers and file names.
  properties.insert(properties.find("<w:sz "), "<w:noProof/>");
  xml += properties;
  xml +=
      "</w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after=\"0\" w:line=\"240\" "
      "w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>"
      "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name "
      "w:val=\"Normal\"/><w:qFormat/></w:style>"
      "<w:style w:type=\"character\" w:default=\"1\" w:styleId=\"DefaultParagraphFont\"><w:name "
      "w:val=\"Default Paragraph Font\"/><w:uiPriority w:val=\"1\"/><w:semiHidden/>"
      "<w:unhideWhenUsed/></w:style>";
  xml += "<w:style w:type=\"paragraph\" w:customStyle=\"1\" w:styleId=\"";
  xml += kCallStyle;
  xml +=
      "\"><w:name w:val=\"Call\"/><w:basedOn w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepLines/>"
      "<w:spacing w:after=\"" +
      std::to_string(kSpaceAfterCall) + "\"/></w:pPr></w:style>";
  xml += "<w:style w:type=\"paragraph\" w:styleId=\"";
  xml += kHeaderStyle;
  xml += "\"><w:name w:val=\"header\"/><w:basedOn w:val=\"Normal\"/></w:style>";
  xml += "<w:style w:type=\"paragraph\" w:styleId=\"";
  xml += kFooterStyle;
  xml +=
      "\"><w:name w:val=\"footer\"/><w:basedOn w:val=\"Normal\"/><w:pPr><w:jc "
      "w:val=\"center\"/></w:pPr></w:style></w:styles>";
  return xml;
}

std::string settingsPart() {
  std::string xml = partBegin("settings");
  xml +=
      "<w:zoom w:percent=\"100\"/><w:defaultTabStop w:val=\"720\"/>"
      "<w:characterSpacingControl w:val=\"doNotCompress\"/><w:compat><w:compatSetting "
      "w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" "
      "w:val=\"15\"/></w:compat></w:settings>";
  return xml;
}

// Courier New as Word describes it, so that a word processor without it takes a font of the
// same kind: modern (a constant stroke), fixed pitch.
std::string fontTablePart() {
  std::string xml = partBegin("fonts");
  xml += "<w:font w:name=\"";
  xml += kFont;
  xml +=
      "\"><w:panose1 w:val=\"02070309020205020404\"/><w:charset w:val=\"00\"/><w:family "
      "w:val=\"modern\"/><w:pitch w:val=\"fixed\"/></w:font></w:fonts>";
  return xml;
}

// A time as the properties hold it: "2026-01-31T12:00:00Z".
std::string w3cTime(std::int64_t seconds) {
  const std::chrono::sys_seconds time{std::chrono::seconds(seconds)};
  const std::chrono::sys_days day = std::chrono::floor<std::chrono::days>(time);
  const std::chrono::year_month_day date{day};
  const std::chrono::hh_mm_ss clock{time - day};
  char text[32];
  // 32 bytes hold it for any year that an int holds.
  static_cast<void>(std::snprintf(
      text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
      static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
      static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
      static_cast<int>(clock.seconds().count())));
  return text;
}

// The documents' names and the span of their calls, as the page's title has them.
std::string documentTitle(const std::vector<DocumentEntries>& documents) {
  std::string title;
  for (const DocumentEntries& document : documents) {
    if (!title.empty()) title += ", ";
    title += document.name;
  }
  const CallSummary summary = summarize(documents);
  if (summary.all.calls > 0) {
    title += ": calls " + cp437AsUtf8(summary.firstDate) + " to " + cp437AsUtf8(summary.lastDate);
  }
  return title;
}

std::string corePropertiesPart(const std::vector<DocumentEntries>& documents,
                               std::int64_t created) {
  const std::string time = w3cTime(created);
  std::string xml(kXmlDeclaration);
  xml +=
      "<cp:coreProperties "
      "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:title>";
  appendXmlText(xml, documentTitle(documents));
  xml += "</dc:title><dcterms:created xsi:type=\"dcterms:W3CDTF\">" + time +
         "</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">" + time +
         "</dcterms:modified></cp:coreProperties>";
  return xml;
}

std::string applicationPart(std::string_view version) {
  std::string xml(kXmlDeclaration);
  xml +=
      "<Properties "
      "xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
      "<Application>";
  appendXmlText(xml, "vestibar-view " + std::string(version));
  xml += "</Application></Properties>";
  return xml;
}

Relationship officeRelationship(std::string_view type, std::string target) {
  return {std::string(kOfficeRelationships) + "/" + std::string(type), std::move(target)};
}

}  // namespace

std::string wordDocument(const std::vector<DocumentEntries>& documents, std::string_view version,
                         std::int64_t created) {
  std::vector<PartType> types = {
      {"/word/document.xml", std::string(kWordType) + "document.main+xml"},
      {"/word/styles.xml", std::string(kWordType) + "styles+xml"},
      {"/word/settings.xml", std::string(kWordType) + "settings+xml"},
      {"/word/fontTable.xml", std::string(kWordType) + "fontTable+xml"},
      {"/word/footer1.xml", std::string(kWordType) + "footer+xml"},
      {"/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml"},
      {"/docProps/app.xml",
       "application/vnd.openxmlformats-officedocument.extended-properties+xml"}};
  std::vector<Relationship> parts = {officeRelationship("styles", "styles.xml"),
                                     officeRelationship("settings", "settings.xml"),
                                     officeRelationship("fontTable", "fontTable.xml"),
                                     officeRelationship("footer", "footer1.xml")};
  for (std::size_t n = 0; n < documents.size(); ++n) {
    types.push_back({"/word/" + headerPartName(n), std::string(kWordType) + "header+xml"});
    parts.push_back(officeRelationship("header", headerPartName(n)));
  }

  ZipArchive zip("the Word document");
  zip.add("[Content_Types].xml", contentTypesPart(types));
  zip.add(
      "_rels/.rels",
      relationshipsPart({officeRelationship("officeDocument", "word/document.xml"),
                         {"http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
                          "core-properties",
                          "docProps/core.xml"},
                         officeRelationship("extended-properties", "docProps/app.xml")}));
  zip.add("docProps/core.xml", corePropertiesPart(documents, created));
  zip.add("docProps/app.xml", applicationPart(version));
  zip.add("word/_rels/document.xml.rels", relationshipsPart(parts));
  zip.add("word/document.xml", documentPart(documents));
  zip.add("word/styles.xml", stylesPart());
  zip.add("word/settings.xml", settingsPart());
  zip.add("word/fontTable.xml", fontTablePart());
  zip.add("word/footer1.xml", footerPart());
  for (std::size_t n = 0; n < documents.size(); ++n) {
    zip.add("word/" + headerPartName(n), headerPart(documents[n]));
  }
  return std::move(zip).finish();
}

std::optional<std::int64_t> sourceDateEpoch(std::string_view value) {
  // 9999-12-31 23:59:59 UTC, the last time the properties can hold.
  constexpr std::int64_t kLatest = 253402300799;
  std::int64_t seconds = 0;
  const char* const end = value.data() + value.size();
  const auto [at, error] = std::from_chars(value.data(), end, seconds);
  if (value.empty() || value.front() < '0' || value.front() > '9' || error != std::errc() ||
      at != end || seconds > kLatest) {
    return std::nullopt;
  }
  return seconds;
}

}  // namespace vestibar
