#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>

namespace vestibar {

// Text for a person on standard output or standard error: reports, help texts, the text of a
// document. The programs make it in UTF-8. POSIX systems write those bytes as they are, as their
// terminals take UTF-8. A Windows console gets the text as UTF-16, so that it shows right
// whatever the console's code page; a pipe or a file gets it in the console's output code page
// (the OEM code page where there is no console), so that more, find and Notepad read it right,
// with '?' for a character that code page lacks. What a program writes for other programs
// (a document, CSV, a page) goes to the standard streams themselves, as bytes.
enum class StandardStream { kOutput, kError };

// A stream over a buffer that it owns, or over one that it borrows; it is flushed when it goes.
class TextStream final : public std::ostream {
 public:
  explicit TextStream(std::unique_ptr<std::streambuf> owned)
      : std::ostream(owned.get()), owned_(std::move(owned)) {}
  explicit TextStream(std::streambuf* borrowed) : std::ostream(borrowed) {}
  ~TextStream() override { flush(); }
  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;

 private:
  std::unique_ptr<std::streambuf> owned_;
};

// How the lines of person's text end in a pipe or a file: as the program writes them (a line
// feed), or as the system's own text files end them, so that its editors show them as lines:
// CR LF on Windows, where Notepad before Windows 10 1809 shows a file of line feeds as one line.
enum class TextLineEnds { kAsWritten, kSystem };

// How person's text is written into a file or a pipe: in a code page, or in UTF-8 as it is, and
// with which line ends.
struct FileTextForm {
  unsigned codePage = 0;  // 0 for UTF-8 as the program makes it
  bool crLf = false;
};

// The form that this system gives a pipe or a file (">") of person's text with these line ends:
// on POSIX systems UTF-8 with line feeds; on Windows the console's output code page (the OEM code
// page where there is no console), or UTF-8 where `utf8` asks for it, with CR LF for kSystem. It
// is taken before anything changes the console's code page (showUtf8OnConsole).
FileTextForm systemFileTextForm(TextLineEnds lineEnds, bool utf8 = false);

// UTF-8 text in that form; a character that the code page lacks becomes "?".
std::string fileTextOf(std::string_view utf8, const FileTextForm& form);

// The stream of person's text onto one of the standard streams, in the system's form of it (in
// UTF-8 where `utf8` asks for it) with these line ends in a pipe or a file. It is made before
// anything changes the console's code page (showUtf8OnConsole), whose code page it keeps. The one
// onto standard error passes each write on at once, as std::cerr does.
std::unique_ptr<TextStream> makePersonTextStream(StandardStream stream,
                                                 TextLineEnds lineEnds = TextLineEnds::kAsWritten,
                                                 bool utf8 = false);

// The system's own stream of person's text, which makePersonTextStream sets up
// (standard_text_posix.cpp, standard_text_windows.cpp).
std::unique_ptr<TextStream> makeSystemTextStream(StandardStream stream, const FileTextForm& form);

}  // namespace vestibar
