// The text for a person where standard output is a file or a pipe: in the code page that more,
// find and Notepad read it in. The console itself gets UTF-16; scripts/console_windows.sh looks at
// it under Wine in a terminal.

#include "host/streams/standard_text_windows.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host/files/test_folder.h"
#include "host/streams/standard_text.h"

namespace vestibar {
namespace {

using testing::readBytes;
using testing::TempFolder;

TEST(StandardTextWindowsTest, AFileGetsTheTextInTheCodePageItIsGiven) {
  struct Case {
    const char* name;
    unsigned codePage;
    std::vector<std::string> pieces;  // each written and flushed in turn
    std::string bytes;
    bool crLf = false;
  };
  const std::vector<Case> cases = {
      {"a folder at 437",
       437,
       {"C:\\Users\\J\xC3\xB6rg M\xC3\xBCller\n"},
       "C:\\Users\\J\x94rg M\x81ller\n"},
      {"the rule at 437", 437, {"\xE2\x94\x80\xE2\x94\x80 B\xC3\x9CRO\n"}, "\xC4\xC4 B\x9ARO\n"},
      {"a folder at 850",
       850,
       {"J\xC3\xB6rg M\xC3\xBCller \xC3\xB8\n"},
       "J\x94rg M\x81ller \x9B\n"},
      {"a character cut between two writes",
       437,
       {"J\xC3", "\xB6", "rg \xE2\x94", "\x80"},
       "J\x94rg \xC4"},
      {"a character no code page has", 850, {"snow \xE2\x98\x83\n"}, "snow ?\n"},
      // The glyphs that a DOS screen shows for control bytes are not those bytes in a file:
      // the arrow of ESC, the bullet of BEL, the smiling face, the house of DEL.
      {"the glyphs of control bytes at 437",
       437,
       {"\xE2\x86\x90[2K \xE2\x80\xA2 \xE2\x98\xBA \xE2\x8C\x82\n"},
       "?[2K ? ? ?\n"},
      {"a letter with no exact match at 437",
       437,
       {"\xC5\x81\xC3\xB3"
        "d\xC5\xBA\n"},
       "?\xA2"
       "d?\n"},
      {"UTF-8 itself", CP_UTF8, {"J\xC3\xB6rg \xE2\x94\x80\n"}, "J\xC3\xB6rg \xE2\x94\x80\n"},
      // vestibar-view's text ends its lines as Windows text files do.
      {"CR LF at 437",
       437,
       {"J\xC3\xB6rg\n", "\nM\xC3\xBC", "ller\n"},
       "J\x94rg\r\n\r\nM\x81ller\r\n",
       true},
      {"CR LF in UTF-8",
       0,
       {"J\xC3\xB6rg\n\xE2\x94\x80\n"},
       "J\xC3\xB6rg\r\n\xE2\x94\x80\r\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::filesystem::path path = folder / "text.txt";
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    {
      TextStream text(makeTextBuffer(file, FileTextForm{c.codePage, c.crLf}));
      for (const std::string& piece : c.pieces) text << piece << std::flush;
      EXPECT_TRUE(text.good());
    }
    CloseHandle(file);
    EXPECT_EQ(readBytes(path), c.bytes);
    // The same bytes for a file that the program writes by name.
    std::string whole;
    for (const std::string& piece : c.pieces) whole += piece;
    EXPECT_EQ(fileTextOf(whole, FileTextForm{c.codePage, c.crLf}), c.bytes);
  }
}

// The form of person's text in a file: the console's code page, or UTF-8 where asked for, and the
// line ends that the program asks for.
TEST(StandardTextWindowsTest, TheFormOfAFileIsTheConsolesCodePageOrUtf8) {
  const UINT console = GetConsoleOutputCP();
  const FileTextForm system = systemFileTextForm(TextLineEnds::kSystem);
  EXPECT_TRUE(system.crLf);
  if (console != 0) {
    EXPECT_EQ(system.codePage, console);
  }
  EXPECT_NE(system.codePage, 0u);
  const FileTextForm utf8 = systemFileTextForm(TextLineEnds::kSystem, true);
  EXPECT_EQ(utf8.codePage, 0u);
  EXPECT_TRUE(utf8.crLf);
  EXPECT_FALSE(systemFileTextForm(TextLineEnds::kAsWritten).crLf);
}

// A reader that has gone fails the stream with the errno text the POSIX build would give.
TEST(StandardTextWindowsTest, APipeWhoseReaderHasGoneFailsTheStream) {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
  ASSERT_TRUE(CreatePipe(&read, &write, nullptr, 0));
  CloseHandle(read);
  {
    TextStream text(makeTextBuffer(write, FileTextForm{437, false}));
    errno = 0;
    text << "J\xC3\xB6rg\n" << std::flush;
    EXPECT_TRUE(text.bad());
    EXPECT_EQ(errno, EPIPE);
  }
  CloseHandle(write);
}

}  // namespace
}  // namespace vestibar
