/*
 * Runs visibleText over a table of byte strings and compares each result byte for byte with the
 * expected text, covering what passes unchanged and what turns into escapes.
 */
#include "text/visible_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vestibar {
namespace {

TEST(VisibleTextTest, ControlsAndStrayBytesBecomeEscapes) {
  struct Case {
    const char* name;
    // Held as std::string so that a NUL can be inside; such a case must give its length, or the
    // text would end at the NUL. A hex escape takes in every hex digit after it, so "\x9B" and a
    // following "2" or "b" stand in separate literals.
    std::string text;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"plain text", "/home/jo/fax", "/home/jo/fax"},
      {"letters beyond ASCII", "/home/J\xC3\xB6rg/\xE2\x82\xAC/\xF0\x9F\x93\xA0",
       "/home/J\xC3\xB6rg/\xE2\x82\xAC/\xF0\x9F\x93\xA0"},
      {"backslashes of a Windows path", "C:\\Fax\\VORN", "C:\\Fax\\VORN"},
      {"a window title set from a name", "a\x1B]0;owned\x07z", "a\\033]0;owned\\az"},
      {"a line of its own", "fax\nvestibar: done", "fax\\nvestibar: done"},
      {"the C letters", "\t\r\v\f\b", "\\t\\r\\v\\f\\b"},
      {"NUL and DEL", std::string("a\0b\x7F", 4), "a\\000b\\177"},
      {"CSI as a C1 control",
       "a\xC2\x9B"
       "2Jz",
       "a\\302\\2332Jz"},
      {"a stray continuation byte",
       "a\x9B"
       "b",
       "a\\233b"},
      {"a sequence cut by the end", "ab\xE2\x82", "ab\\342\\202"},
      {"an overlong slash", "\xC0\xAF", "\\300\\257"},
      {"a surrogate", "\xED\xA0\x80", "\\355\\240\\200"},
      {"past the last code point", "\xF4\x90\x80\x80", "\\364\\220\\200\\200"},
      {"no-break space stays", "\xC2\xA0", "\xC2\xA0"},
  };
  for (const Case& c : cases) EXPECT_EQ(visibleText(c.text), c.shown) << c.name;
}

}  // namespace
}  // namespace vestibar
