#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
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

// The stream of person's text onto one of the standard streams. It is made before anything
// changes the console's code page (showUtf8OnConsole), whose code page it keeps. The one onto
// standard error passes each write on at once, as std::cerr does.
std::unique_ptr<TextStream> makePersonTextStream(StandardStream stream);

// The system's own stream of person's text, which makePersonTextStream sets up
// (standard_text_posix.cpp, standard_text_windows.cpp).
std::unique_ptr<TextStream> makeSystemTextStream(StandardStream stream);

}  // namespace vestibar
