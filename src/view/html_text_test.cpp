/*
 * Checks the HTML text helpers against exact expected strings. The escaping and the UTF-8 repair
 * run through tables of cases, each printing its input on failure, while the appenders and the
 * element helper are checked by single calls.
 */
#include "view/html_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vestibar {
namespace {

std::string escaped(std::string_view text) {
  std::string out;
  appendHtmlEscaped(out, text);
  return out;
}

TEST(HtmlTextTest, TextIsEscapedForTextAndAttributes) {
  struct Case {
    std::string text;
    std::string html;
  };
  // Text that already looks like a reference is escaped again, since the input is always taken as
  // plain text.
  const std::vector<Case> cases = {
      {"<b>&\"x\" 'y'", "&lt;b&gt;&amp;&quot;x&quot; &#39;y&#39;"},
      {"&amp;", "&amp;amp;"},
      {"bell\x07, escape\x1B, CR\r, DEL\x7F", "bell&#x07;, escape&#x1B;, CR&#x0D;, DEL&#x7F;"},
      {"tab\tand\nline feed", "tab\tand\nline feed"},
      {"B\xC3\x9CRO \xE2\x94\x80", "B\xC3\x9CRO \xE2\x94\x80"},
  };
  for (const Case& c : cases) EXPECT_EQ(escaped(c.text), c.html) << c.text;
}

TEST(HtmlTextTest, BytesOutsideUtf8BecomeReplacementCharacters) {
  const std::string kReplacement = "\xEF\xBF\xBD";
  struct Case {
    std::string text;
    std::string wellFormed;
  };
  // Each rejected byte gives its own replacement. ED A0 80 would decode to the surrogate 0xD800,
  // and F4 90 80 80 to 0x110000, one past the last code point, although both lead bytes are
  // allowed.
  const std::vector<Case> cases = {
      {"VESTIBAR.DOC", "VESTIBAR.DOC"},
      {"\xC3\x9C \xE2\x94\x80 \xF0\x9F\x93\xA0", "\xC3\x9C \xE2\x94\x80 \xF0\x9F\x93\xA0"},
      {"B\x9ARO.DOC", "B" + kReplacement + "RO.DOC"},
      {"cut \xE2\x94", "cut " + kReplacement + kReplacement},
      {"overlong \xC0\xAF", "overlong " + kReplacement + kReplacement},
      {"surrogate \xED\xA0\x80", "surrogate " + kReplacement + kReplacement + kReplacement},
      {"too large \xF4\x90\x80\x80",
       "too large " + kReplacement + kReplacement + kReplacement + kReplacement},
  };
  for (const Case& c : cases) EXPECT_EQ(wellFormedUtf8(c.text), c.wellFormed) << c.text;
}

// Text of code page 437 becomes UTF-8 and is escaped; other text is made well-formed first.
TEST(HtmlTextTest, DocumentTextAndNamesBecomeEscapedUtf8) {
  std::string out;
  // Byte 0x9A is a letter in code page 437 but a stray continuation byte in UTF-8, so the two
  // calls differ on it.
  appendCp437Html(out, "B\x9ARO <\xC4>");
  EXPECT_EQ(out, "B\xC3\x9CRO &lt;\xE2\x94\x80&gt;");
  out.clear();
  appendUtf8Html(out, "B\x9ARO <\xC3\x9C>");
  EXPECT_EQ(out, "B\xEF\xBF\xBDRO &lt;\xC3\x9C&gt;");
}

TEST(HtmlTextTest, TagsHoldTheirHtmlWithAClassWhereGiven) {
  EXPECT_EQ(tag("td", "12", "n"), "<td class=\"n\">12</td>");
  EXPECT_EQ(tag("th", "Kind"), "<th>Kind</th>");
  // Inner markup must come through unescaped, or elements could not nest.
  EXPECT_EQ(tag("p", tag("strong", "&lt;"), "note"), "<p class=\"note\"><strong>&lt;</strong></p>");
}

}  // namespace
}  // namespace vestibar
