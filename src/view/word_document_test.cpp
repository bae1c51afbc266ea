/*
 * Checks `wordDocument` and `sourceDateEpoch` from the outside. Bytes of a document go through the
 * reader into `DocumentEntries`, `wordDocument` turns those into a zip, and the helpers unpack it
 * into a map of parts whose XML is searched as plain strings, with no XML parser. The helpers
 * therefore depend on the exact spelling of the markup, down to the order of attributes, and a
 * harmless change in the writer may need one here. Expected texts come mostly from the fixtures of
 * the text view, so that both views are held to the same lines. The tests share constants and
 * helpers but no state.
 */
#include "view/word_document.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "view/cp437.h"
#include "view/document_fixtures.h"
#include "view/ooxml_package.h"
#include "view/view_run_fixture.h"
#include "view/zip_fixture.h"

namespace vestibar {
namespace {

using namespace testing;  // the helpers of view_run_fixture.h and zip_fixture.h

constexpr std::int64_t kCreated = 1700000000;  // 2023-11-14 22:13:20 UTC
// The opening of a run exactly as `appendRunProperties` writes it, 18 half points being 9 pt. It
// begins with `<w:r>` itself, so that its count in a part can be compared with the count of all
// runs.
constexpr std::string_view kMonospaceRun =
    "<w:r><w:rPr><w:rFonts w:ascii=\"Courier New\" w:hAnsi=\"Courier New\" w:eastAsia=\"Courier "
    "New\" w:cs=\"Courier New\"/><w:sz w:val=\"18\"/><w:szCs w:val=\"18\"/></w:rPr>";

// Takes the entries only after `readDocument` has returned, since the collector is filled while it
// reads. The callback drops whatever text it is handed.
DocumentEntries entriesOf(const std::string& name, const std::string& bytes) {
  std::istringstream input(bytes);
  DocumentCollector collector(name);
  readDocument(input, name, collector, [](std::string_view) {});
  return collector.take();
}

// The parts of a Word document by their names.
std::map<std::string, std::string> partsOf(const std::string& docx) {
  std::map<std::string, std::string> parts;
  // The keys are paths in the zip without a leading slash, such as "word/document.xml"; of two
  // entries of one name the later would stay.
  for (ZipEntry& entry : zipEntries(docx)) parts[entry.name] = std::move(entry.bytes);
  return parts;
}

// Undoes the entities of `appendXmlText` in a single pass, so that nothing is decoded twice:
// "&amp;lt;" gives "&lt;", not "<".
std::string unescaped(std::string_view xml) {
  std::string text;
  for (std::size_t i = 0; i < xml.size(); ++i) {
    const std::string_view rest = xml.substr(i);
    const auto entity = [&](std::string_view name, char c) {
      if (!rest.starts_with(name)) return false;
      text += c;
      // One less than the entity's length, as the loop's own step adds the last place.
      i += name.size() - 1;
      return true;
    };
    // The chain stops at the first entity that matches; only where none does is the character
    // itself copied.
    if (!entity("&amp;", '&') && !entity("&lt;", '<') && !entity("&gt;", '>')) text += xml[i];
  }
  return text;
}

// The text of each paragraph of a part: its texts, a line break as "\n".
std::vector<std::string> paragraphsOf(std::string_view xml) {
  std::vector<std::string> paragraphs;
  // With its closing bracket the search text passes over `<w:pPr>` and `<w:pStyle`, but it would
  // also miss a paragraph whose tag had attributes.
  for (std::size_t at = xml.find("<w:p>"); at != std::string_view::npos;
       at = xml.find("<w:p>", at + 1)) {
    const std::string_view paragraph = xml.substr(at, xml.find("</w:p>", at) - at);
    std::string text;
    for (std::size_t i = 0; i < paragraph.size(); ++i) {
      if (paragraph.substr(i).starts_with("<w:br/>")) text += '\n';
      if (paragraph.substr(i).starts_with("<w:t xml:space=\"preserve\">")) {
        const std::size_t begin = paragraph.find('>', i) + 1;
        const std::size_t end = paragraph.find("</w:t>", begin);
        text += unescaped(paragraph.substr(begin, end - begin));
        // Jumps over the text just taken. The first `</w:t>` is its true end, because a "<" within
        // the text is written as an entity.
        i = end;
      }
    }
    paragraphs.push_back(text);
  }
  return paragraphs;
}

std::size_t countOf(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The value of the attribute `name` in the first element that begins with `element`.
int attribute(std::string_view xml, std::string_view element, std::string_view name) {
  const std::size_t at = xml.find(element);
  // The `="` behind the name keeps "w:h" from matching "w:header", and the 2 steps over it. The
  // search does not stop at the element's end, so the element must have the attribute, or a later
  // one's value would be returned.
  const std::size_t value = xml.find(std::string(name) + "=\"", at) + name.size() + 2;
  return std::stoi(std::string(xml.substr(value, xml.find('"', value) - value)));
}

// The text view's lines of one document, as the paragraphs of the Word document hold them.
std::vector<std::string> textViewParagraphs(const std::string& text, std::size_t linesEach) {
  std::vector<std::string> paragraphs;
  std::istringstream lines(text);
  std::string line;
  for (std::size_t i = 0; std::getline(lines, line); ++i) {
    if (i % linesEach == 0) {
      paragraphs.push_back(line);
    } else {
      paragraphs.back() += "\n" + line;
    }
  }
  return paragraphs;
}

TEST(WordDocumentTest, EachCallIsAParagraphOfTheTextViewsLinesUnderTheHeaderOnEveryPage) {
  const auto parts =
      partsOf(wordDocument({entriesOf("VESTIBAR.DOC", kDocument)}, "2.00", kCreated));
  // The header paragraph is cut off because it stands in the page header, not in the body.
  const std::string calls = kDocumentText.substr(kHeaderText.size());
  EXPECT_EQ(paragraphsOf(parts.at("word/document.xml")), textViewParagraphs(calls, 2));
  EXPECT_EQ(countOf(parts.at("word/document.xml"), "<w:pStyle w:val=\"Call\"/>"), 3u);
  // The page header has two paragraphs: the title, then the document's own header without the
  // final line end, which a paragraph does not hold.
  EXPECT_EQ(paragraphsOf(parts.at("word/header1.xml")),
            (std::vector<std::string>{"VESTIBAR.DOC: 3 calls from 1996-03-11 to 1996-03-12",
                                      kHeaderText.substr(0, kHeaderText.size() - 1)}));
  EXPECT_NE(parts.at("word/footer1.xml").find("Page </w:t>"), std::string::npos);
  for (const char* field :
       {"<w:fldSimple w:instr=\" PAGE \">", " of </w:t>", "<w:fldSimple w:instr=\" NUMPAGES \">"}) {
    EXPECT_NE(parts.at("word/footer1.xml").find(field), std::string::npos) << field;
  }
  // `keepLines` stands in the style alone, so it reaches the calls only through the `Call` style
  // counted above.
  EXPECT_NE(parts.at("word/styles.xml")
                .find("w:styleId=\"Call\"><w:name w:val=\"Call\"/><w:basedOn "
                      "w:val=\"Normal\"/><w:qFormat/><w:pPr><w:keepLines/>"),
            std::string::npos)
      << "a call's two lines stay on one page";
}

TEST(WordDocumentTest, EveryRunIsMonospaceAndTheEightyColumnsFitA4AndLetter) {
  const auto parts =
      partsOf(wordDocument({entriesOf("VESTIBAR.DOC", kDocument)}, "2.00", kCreated));
  std::size_t runs = 0;
  for (const char* name : {"word/document.xml", "word/header1.xml", "word/footer1.xml"}) {
    SCOPED_TRACE(name);
    const std::string& xml = parts.at(name);
    // Equal counts mean that no run lacks the font or has another size.
    EXPECT_EQ(countOf(xml, "<w:r>"), countOf(xml, kMonospaceRun));
    runs += countOf(xml, "<w:r>");
  }
  // Three calls, the title and the header paragraph, and in the footer "Page ", its field, " of "
  // and the second field. The sum keeps the comparison above from passing on parts without runs.
  EXPECT_EQ(runs, 3u + 2u + 4u);
  EXPECT_NE(parts.at("word/fontTable.xml")
                .find("<w:font w:name=\"Courier New\"><w:panose1 w:val=\"02070309020205020404\"/>"
                      "<w:charset w:val=\"00\"/><w:family w:val=\"modern\"/><w:pitch "
                      "w:val=\"fixed\"/></w:font>"),
            std::string::npos)
      << "a monospace family for a word processor without Courier New";

  const std::string& document = parts.at("word/document.xml");
  EXPECT_EQ(attribute(document, "<w:pgSz ", "w:w"), 11906) << "A4";
  EXPECT_EQ(attribute(document, "<w:pgSz ", "w:h"), 16838) << "A4, portrait";
  const int left = attribute(document, "<w:pgMar ", "w:left");
  const int right = attribute(document, "<w:pgMar ", "w:right");
  EXPECT_EQ(left, 850) << "15 mm";
  // This gives 8640 twips.
  EXPECT_EQ(right, 850) << "15 mm";
  // Courier New's letters are 0.6 of its size wide: 80 of them at 9 pt take 432 pt, in twips.
  const double columns = 80 * 0.6 * 9 * 20;
  // Less the two margins, A4 leaves 10206 twips, 1.18 times the columns, and Letter 10540, 1.22
  // times.
  for (const int width : {11906, 12240}) {  // A4, Letter
    EXPECT_GE((width - left - right) / columns, 1.15) << "room for a wider substitute, " << width;
  }
}

// Each byte of a paragraph as the text view shows it, where XML can hold it, and U+FFFD where
// it cannot.
std::string shownInXml(std::string_view cp437Line) {
  std::string text;
  for (const char c : cp437Line) {
    // Converting byte by byte works because each byte of code page 437 is one character. 0xFF has
    // to be caught first, as the text view shows it as a blank.
    const std::string character = c == '\xFF' ? " " : cp437AsUtf8(std::string_view(&c, 1));
    const auto first = static_cast<unsigned char>(character[0]);
    text += character.size() == 1 && (first < 0x20 || first == 0x7F) ? "\xEF\xBF\xBD" : character;
  }
  // Trims after the conversion, so that 0xFF at the end goes too. For a line of blanks only, `npos
  // + 1` wraps to 0 and the result is empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(WordDocumentTest, NoCharacterThatXmlCannotHoldReachesAPartWhateverTheBytes) {
  std::string controls;
  // The values rise, so 0x0D is followed by 0x0E and never by 0x0A: the string holds no CR LF, the
  // pair that ends the paragraphs put together here.
  for (char c = 0x01; c <= 0x1F; ++c) controls += c;
  controls += '\x7F';
  std::string withoutLineBreak = controls;
  // Leaves 31 characters, of which the remote below takes the first 27 and the status the other 4
  // behind "R-".
  withoutLineBreak.erase(withoutLineBreak.find('\x0B'), 1);
  // A call whose remote, status and file names hold them (but 0x0B, which would end the line),
  // and a paragraph outside the layout that holds every one.
  const std::string line = document_fixtures::recordLine(
      "1996-03-11", "09:10:00", " 205.0", withoutLineBreak.substr(0, 27),
      "R-" + withoutLineBreak.substr(27), withoutLineBreak + "&<>\xC4\x99");
  const std::string call = document_fixtures::callParagraph(line);
  // The name holds a C0 control, a byte that no UTF-8 has, U+0085 (a C1 control) and U+FFFE, to
  // reach the different branches of `appendXmlText`.
  const DocumentEntries entries =
      entriesOf("B\x01\xFF\xC2\x85\xEF\xBF\xBE.DOC",
                document_fixtures::headerParagraph() + call + controls + "\r\n");
  ASSERT_EQ(entries.rows.size(), 2u);
  ASSERT_TRUE(std::holds_alternative<CallEntry>(entries.rows[0])) << "the call fits its layout";

  // The version ends in a control character too, as it goes into docProps/app.xml.
  const auto parts = partsOf(wordDocument({entries}, "2.00\x07", kCreated));
  for (const auto& [name, xml] : parts) {
    const std::size_t at = firstNonXmlCharacter(xml);
    // On failure shows up to 40 bytes, starting 20 before the character found; `min` keeps the
    // start from falling below 0 where it stands nearer the beginning.
    EXPECT_EQ(at, std::string::npos)
        << name << ": "
        << xml.substr(at == std::string::npos ? 0 : at - std::min<std::size_t>(at, 20), 40);
  }
  // Drops the CR LF at the end. The string needs a name of its own, as `lines` holds views that
  // must not outlive their text.
  const std::string paragraph = call.substr(0, call.size() - 2);
  const std::vector<std::string_view> lines = paragraphLines(paragraph);
  std::vector<std::string> misfitLines;
  // The single 0x0B parts `controls` into two lines, 0x01 to 0x0A and 0x0C to 0x7F, hence the two
  // elements used below.
  for (const std::string_view part : paragraphLines(controls)) {
    misfitLines.push_back(shownInXml(part));
  }
  EXPECT_EQ(paragraphsOf(parts.at("word/document.xml")),
            (std::vector<std::string>{shownInXml(lines[0]) + "\n" + shownInXml(lines[1]),
                                      misfitLines[0] + "\n" + misfitLines[1]}));
  // 17 bytes: "B", four replacements of three bytes each, and ".DOC". Four bad sequences of one to
  // three bytes each give one replacement.
  EXPECT_EQ(paragraphsOf(parts.at("word/header1.xml")).at(0).substr(0, 17),
            "B\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD.DOC")
      << "a name's control characters, a byte that is no UTF-8 and U+FFFE in the page header";
}

TEST(WordDocumentTest, EachDocumentIsASectionWithAPageHeaderOfItsOwn) {
  const std::string unfinished = kVoiceLine + "\r\n";
  // One document with calls, one with a bare record line and no header, which counts as
  // unfinished, and one with a header but no calls.
  const std::vector<DocumentEntries> documents = {
      entriesOf("A.DOC", kDocument), entriesOf("B.DOC", unfinished),
      entriesOf("C.DOC", document_fixtures::headerParagraph())};
  const auto parts = partsOf(wordDocument(documents, "2.00", kCreated));
  const std::string& document = parts.at("word/document.xml");
  // The first two stand in the last paragraph of their sections, the third directly in the body,
  // as the last section's must.
  EXPECT_EQ(countOf(document, "<w:sectPr>"), 3u);
  const std::string& relationships = parts.at("word/_rels/document.xml.rels");
  const std::vector<std::vector<std::string>> headers = {
      {"A.DOC: 3 calls from 1996-03-11 to 1996-03-12",
       kHeaderText.substr(0, kHeaderText.size() - 1)},
      {"B.DOC: 1 call from 1996-03-11 to 1996-03-11",
       "Left by a vestibar run that did not finish: the calls are unsorted and have no header; "
       "run vestibar again in its folder."},
      {"C.DOC: no calls", kHeaderText.substr(0, kHeaderText.size() - 1)}};
  std::size_t from = 0;
  for (std::size_t n = 0; n < headers.size(); ++n) {
    SCOPED_TRACE(n);
    // The section's properties name its header by an id that the relationships lead to its part.
    const std::size_t section = document.find("<w:sectPr>", from);
    // The header's reference comes before the footer's, so the first id in the section is the
    // header's. Four characters hold "rId5" to "rId9", enough for five documents.
    const std::string id = document.substr(document.find("r:id=\"", section) + 6, 4);
    from = section + 1;
    const std::string relationship = "Id=\"" + id + "\" Type=\"" +
                                     std::string(kOfficeRelationships) +
                                     "/header\" Target=\"header" + std::to_string(n + 1) + ".xml\"";
    EXPECT_NE(relationships.find(relationship), std::string::npos) << relationship;
    EXPECT_EQ(paragraphsOf(parts.at("word/header" + std::to_string(n + 1) + ".xml")), headers[n]);
  }
  const std::vector<std::string> body = paragraphsOf(document);
  ASSERT_EQ(body.size(), 3u + 1u + 1u);
  // The unfinished document's record line is laid out as a call of two lines, just as the text
  // view shows it.
  EXPECT_EQ(body[3], textViewParagraphs(view({}, unfinished).out, 2).at(0));
  EXPECT_EQ(body[4], "The document holds no calls.");
  EXPECT_NE(parts.at("docProps/core.xml")
                .find("<dc:title>A.DOC, B.DOC, C.DOC: calls 1996-03-11 to 1996-03-12</dc:title>"),
            std::string::npos);

  // Every part has its content type, and every relationship leads to a part.
  for (const auto& [name, xml] : parts) {
    // `wordDocument` puts neither the content types part nor the relationship parts in its list of
    // types.
    if (name == "[Content_Types].xml" || name.ends_with(".rels")) continue;
    EXPECT_NE(parts.at("[Content_Types].xml").find("PartName=\"/" + name + "\""), std::string::npos)
        << name;
  }
  for (const std::string& rels :
       {std::string("_rels/.rels"), std::string("word/_rels/document.xml.rels")}) {
    // A target is relative to the folder of the part that owns the relationships: "styles.xml"
    // leads to "word/styles.xml", while those of the package start at the root.
    const std::string folder = rels == "_rels/.rels" ? "" : "word/";
    const std::string& xml = parts.at(rels);
    for (std::size_t at = xml.find("Target=\""); at != std::string::npos;
         at = xml.find("Target=\"", at + 1)) {
      const std::string target = xml.substr(at + 8, xml.find('"', at + 8) - at - 8);
      EXPECT_EQ(parts.count(folder + target), 1u) << rels << ": " << target;
    }
  }
}

// Of several documents read as one archive each section holds the calls that the documents
// before it do not, under its own document's header paragraph, and its title says how many
// repeats it left out; a document all of whose calls are repeats says so in its section.
TEST(WordDocumentTest, SectionsOfAnArchiveSayWhatTheyLeftOut) {
  DocumentEntries backup = entriesOf("VESTIBAR.SIK", document_fixtures::headerParagraph());
  // Set by hand, since `wordDocument` only reports the count and does not compare calls itself.
  backup.repeats = 3;
  DocumentEntries older =
      entriesOf("OLD.DOC", document_fixtures::headerParagraph() + kVoiceParagraph);
  // Makes this header differ from the other two, so that the check of header3.xml fails if another
  // document's header is shown. The rule is 80 bytes in code page 437, one a column.
  older.header.replace(older.header.find('\xC4'), 80, std::string(80, '='));
  older.repeats = 1;
  const auto parts = partsOf(
      wordDocument({entriesOf("VESTIBAR.DOC", kDocument), backup, older}, "2.00", kCreated));
  EXPECT_EQ(paragraphsOf(parts.at("word/header1.xml")).at(0),
            "VESTIBAR.DOC: 3 calls from 1996-03-11 to 1996-03-12");
  EXPECT_EQ(paragraphsOf(parts.at("word/header2.xml")).at(0),
            "VESTIBAR.SIK: no calls but 3 repeats of earlier documents left out");
  EXPECT_EQ(paragraphsOf(parts.at("word/header3.xml")),
            (std::vector<std::string>{
                "OLD.DOC: 1 call from 1996-03-11 to 1996-03-11, and 1 repeat of earlier documents "
                "left out",
                kHeaderText.substr(0, kHeaderText.find(kRule)) + std::string(80, '=')}));
  const std::vector<std::string> body = paragraphsOf(parts.at("word/document.xml"));
  ASSERT_EQ(body.size(), 3u + 1u + 1u);
  // The count of repeats chooses this sentence; with none, an empty section says that the document
  // holds no calls.
  EXPECT_EQ(body[3], "Each call of the document stands in the documents before it.");
}

TEST(WordDocumentTest, SameDocumentsAndTimeGiveTheSameBytesAndTheTimeStandsInTheProperties) {
  const std::vector<DocumentEntries> documents = {entriesOf("VESTIBAR.DOC", kDocument)};
  const std::string docx = wordDocument(documents, "2.00", kCreated);
  EXPECT_EQ(wordDocument(documents, "2.00", kCreated), docx);
  struct Case {
    std::int64_t created;
    std::string time;
  };
  // The epoch itself, an ordinary time, a leap day in a year divisible by 400, and the last second
  // that `sourceDateEpoch` lets through.
  const std::vector<Case> cases = {{0, "1970-01-01T00:00:00Z"},
                                   {kCreated, "2023-11-14T22:13:20Z"},
                                   {951782400, "2000-02-29T00:00:00Z"},
                                   {253402300799, "9999-12-31T23:59:59Z"}};
  const auto parts = partsOf(docx);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    auto other = partsOf(wordDocument(documents, "2.00", c.created));
    const std::string& core = other.at("docProps/core.xml");
    for (const char* element : {"created", "modified"}) {
      EXPECT_NE(core.find(std::string("<dcterms:") + element + " xsi:type=\"dcterms:W3CDTF\">" +
                          c.time + "</dcterms:" + element + ">"),
                std::string::npos)
          << core;
    }
    // Takes out the one part that may differ and compares the rest whole. `core` refers into
    // `other` and must not be used from here on.
    other.erase("docProps/core.xml");
    auto same = parts;
    same.erase("docProps/core.xml");
    EXPECT_EQ(other, same) << "the time stands in the properties alone";
  }
  EXPECT_NE(parts.at("docProps/core.xml")
                .find("<dc:title>VESTIBAR.DOC: calls 1996-03-11 to 1996-03-12</dc:title>"),
            std::string::npos);
  EXPECT_NE(parts.at("docProps/app.xml").find("<Application>vestibar-view 2.00</Application>"),
            std::string::npos);
}

TEST(WordDocumentTest, SourceDateEpochIsSecondsInDigitsUpToTheYear9999) {
  struct Case {
    std::string value;
    std::optional<std::int64_t> seconds;
  };
  // Leading zeros do no harm, and 253402300800 is one second past the limit. The 23 nines overflow
  // the integer, which `from_chars` reports as an error. "-1" would parse, so the check of the
  // first character refuses it; "1 " and "1.5" parse as 1 but stop before the end of the value.
  const std::vector<Case> cases = {
      {"0", 0},
      {"1700000000", 1700000000},
      {"0001700000000", 1700000000},
      {"253402300799", 253402300799},
      {"253402300800", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1.5", std::nullopt},
      {"yesterday", std::nullopt},
  };
  for (const Case& c : cases) {
    // The quotes make an empty value or a blank at either end visible in a failure.
    EXPECT_EQ(sourceDateEpoch(c.value), c.seconds) << "'" << c.value << "'";
  }
}

}  // namespace
}  // namespace vestibar
