#include "host/streams/standard_text_windows.h"

#include <windows.h>

#include <cerrno>
#include <string>
#include <string_view>

#include "host/console/word_wrap.h"
#include "host/streams/standard_text.h"

namespace vestibar {
namespace {

// Text goes out in blocks of about this size, and at each flush.
constexpr std::size_t kBlock = std::size_t{16} * 1024;

int errnoOf(DWORD code) {
  switch (code) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    default:
      return EIO;
  }
}

// The length of the text's longest part that ends with a whole UTF-8 character.
std::size_t wholeCharacters(std::string_view text) {
  std::size_t start = text.size();
  for (int back = 0; back < 4 && start > 0; ++back) {
    const auto byte = static_cast<unsigned char>(text[start - 1]);
    if ((byte & 0xC0) != 0x80) {
      const std::size_t length = byte < 0xC0 ? 1 : byte < 0xE0 ? 2 : byte < 0xF0 ? 3 : 4;
      return text.size() - (start - 1) >= length ? text.size() : start - 1;
    }
    --start;
  }
  return text.size();
}

std::wstring utf16Of(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  std::wstring wide(text.size(), L'\0');
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), size);
  wide.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  return wide;
}

// A character that the code page has not as itself becomes "?", never a neighbour the system
// finds for it: Windows finds the control byte 0x1B for the arrow U+2190 in code page 437, and
// 0x07 for the bullet U+2022, the glyphs that vestibar-view shows for those bytes, so that
// `type` or `more` would give a terminal the control bytes themselves.
std::string codePageOf(std::wstring_view text, UINT codePage) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // UTF-8 and a few other code pages take no default character.
  const bool takesDefault = codePage != CP_UTF8 && codePage != CP_UTF7 && codePage < 50000;
  const DWORD flags = takesDefault ? WC_NO_BEST_FIT_CHARS : 0;
  const int length = WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0,
                                         takesDefault ? "?" : nullptr, nullptr);
  std::string bytes(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  WideCharToMultiByte(codePage, flags, text.data(), size, bytes.data(), length,
                      takesDefault ? "?" : nullptr, nullptr);
  return bytes;
}

// UTF-8 text in a form of a file: its line ends, then its code page.
std::string bytesInForm(std::string_view utf8, const FileTextForm& form) {
  std::string text;
  if (form.crLf) {
    text.reserve(utf8.size() + utf8.size() / 32);
    for (const char c : utf8) {
      if (c == '\n') text += '\r';
      text += c;
    }
    utf8 = text;
  }
  if (form.codePage == 0 || form.codePage == CP_UTF8) return std::string(utf8);
  return codePageOf(utf16Of(utf8), form.codePage);
}

class TextBuffer final : public std::streambuf {
 public:
  TextBuffer(HANDLE handle, const FileTextForm& form) : handle_(handle), form_(form) {
    DWORD mode = 0;
    console_ = handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
  }
  ~TextBuffer() override { writeOut(pending_.size()); }
  TextBuffer(const TextBuffer&) = delete;
  TextBuffer& operator=(const TextBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    pending_ += traits_type::to_char_type(c);
    return pending_.size() < kBlock || writeOut(wholeCharacters(pending_)) ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    pending_.append(text, static_cast<std::size_t>(count));
    return pending_.size() < kBlock || writeOut(wholeCharacters(pending_)) ? count : 0;
  }

  int sync() override { return writeOut(wholeCharacters(pending_)) ? 0 : -1; }

 private:
  // Writes the first `size` bytes of what waits.
  bool writeOut(std::size_t size) {
    if (size == 0) return true;
    const std::string_view text = std::string_view(pending_).substr(0, size);
    const bool written =
        console_ ? writeConsole(utf16Of(text)) : writeBytes(bytesInForm(text, form_));
    pending_.erase(0, size);
    return written;
  }

  bool writeConsole(std::wstring_view text) {
    while (!text.empty()) {
      const DWORD piece = text.size() > 8192 ? 8192 : static_cast<DWORD>(text.size());
      DWORD written = 0;
      if (!WriteConsoleW(handle_, text.data(), piece, &written, nullptr) || written == 0) {
        return fail(GetLastError());
      }
      text.remove_prefix(written);
    }
    return true;
  }

  bool writeBytes(std::string_view bytes) {
    while (!bytes.empty()) {
      DWORD written = 0;
      if (!WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
          written == 0) {
        return fail(GetLastError());
      }
      bytes.remove_prefix(written);
    }
    return true;
  }

  static bool fail(DWORD code) {
    errno = errnoOf(code);
    return false;
  }

  HANDLE handle_;
  FileTextForm form_;
  bool console_ = false;
  std::string pending_;
};

// The OEM code page of the system's locale: GetOEMCP gives UTF-8 to a program whose manifest
// makes that its code page, as these programs' manifests do.
UINT systemOemCodePage() {
  DWORD codePage = 0;
  const int got =
      GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTCODEPAGE | LOCALE_RETURN_NUMBER,
                     reinterpret_cast<LPWSTR>(&codePage), sizeof codePage / sizeof(WCHAR));
  return got > 0 && codePage != 0 ? codePage : GetOEMCP();
}

}  // namespace

std::unique_ptr<std::streambuf> makeTextBuffer(void* handle, const FileTextForm& form) {
  return std::make_unique<TextBuffer>(handle, form);
}

FileTextForm systemFileTextForm(TextLineEnds lineEnds, bool utf8) {
  const UINT consoleCodePage = GetConsoleOutputCP();
  FileTextForm form;
  form.codePage = utf8 ? 0 : consoleCodePage != 0 ? consoleCodePage : systemOemCodePage();
  form.crLf = lineEnds == TextLineEnds::kSystem;
  return form;
}

std::string fileTextOf(std::string_view utf8, const FileTextForm& form) {
  return bytesInForm(utf8, form);
}

// Reports in a console window break between words, one column short of its width, where the
// console would wrap them inside one.
std::unique_ptr<TextStream> makeSystemTextStream(StandardStream stream, const FileTextForm& form) {
  const HANDLE handle =
      GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  auto buffer = makeTextBuffer(handle, form);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (stream == StandardStream::kOutput || !GetConsoleScreenBufferInfo(handle, &info)) {
    return std::make_unique<TextStream>(std::move(buffer));
  }
  const int columns = info.srWindow.Right - info.srWindow.Left + 1;
  if (columns < 2) return std::make_unique<TextStream>(std::move(buffer));
  std::streambuf* const target = buffer.get();
  return std::make_unique<TextStream>(std::make_unique<WordWrappingBuffer>(
      target, static_cast<std::size_t>(columns - 1), std::move(buffer)));
}

}  // namespace vestibar
