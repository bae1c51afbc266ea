#include "host/console/console_window.h"

namespace vestibar {

bool isOwnWindow(ConsoleWindow& window) { return window.processCount() == 1; }

int runInWindow(ConsoleWindow& window, std::ostream& text,
                const std::function<int(bool ownWindow)>& program) {
  const bool own = isOwnWindow(window);
  const int status = program(own);
  if (own) {
    text << '\n' << kCloseWindowPrompt << std::flush;
    window.waitForKey();
  }
  return status;
}

// A buffer of the pager's, over one target: what is written goes on line by line.
class ConsolePager::Buffer final : public std::streambuf {
 public:
  Buffer(ConsolePager& pager, std::streambuf& target) : pager_(pager), target_(target) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char character = traits_type::to_char_type(c);
    return xsputn(&character, 1) == 1 ? c : traits_type::eof();
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    std::string_view rest(text, static_cast<std::size_t>(count));
    while (!rest.empty()) {
      const std::size_t end = rest.find('\n');
      const std::size_t size = end == std::string_view::npos ? rest.size() : end + 1;
      if (!pager_.pass(target_, rest.substr(0, size))) return 0;
      rest.remove_prefix(size);
    }
    return count;
  }

  int sync() override { return target_.pubsync(); }

 private:
  ConsolePager& pager_;
  std::streambuf& target_;
};

ConsolePager::ConsolePager(ConsoleWindow& window, std::streambuf& text, std::streambuf& errors)
    : window_(window),
      size_(window.size()),
      text_(std::make_unique<Buffer>(*this, text)),
      errors_(std::make_unique<Buffer>(*this, errors)) {}

ConsolePager::~ConsolePager() = default;

std::streambuf& ConsolePager::text() { return *text_; }
std::streambuf& ConsolePager::errors() { return *errors_; }

bool ConsolePager::pass(std::streambuf& target, std::string_view text) {
  // What the other buffer passed on shows first, so that text and reports keep their order.
  if (last_ != nullptr && last_ != &target) last_->pubsync();
  last_ = &target;
  if (size_.rows < 2 || size_.columns == 0) {
    return target.sputn(text.data(), static_cast<std::streamsize>(text.size())) ==
           static_cast<std::streamsize>(text.size());
  }
  // The page is full once the lines begun on it fill every row but the prompt's.
  if (column_ == 0 && rows_ + 1 >= size_.rows) {
    const std::string prompt(kMorePrompt);
    // Piece by piece: a concatenation onto a literal sets off GCC's false restrict warning.
    std::string blank(prompt.size() + 2, ' ');
    blank.front() = '\r';
    blank.back() = '\r';
    target.sputn(prompt.data(), static_cast<std::streamsize>(prompt.size()));
    target.pubsync();
    window_.waitForKey();
    target.sputn(blank.data(), static_cast<std::streamsize>(blank.size()));
    rows_ = 0;
  }
  for (const char c : text) {
    if ((c & 0xC0) != 0x80 && c != '\n') ++column_;
  }
  if (text.ends_with('\n')) {
    rows_ += column_ / size_.columns + 1;
    column_ = 0;
  }
  return target.sputn(text.data(), static_cast<std::streamsize>(text.size())) ==
         static_cast<std::streamsize>(text.size());
}

}  // namespace vestibar
