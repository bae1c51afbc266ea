#include <sys/ioctl.h>
#include <unistd.h>

#include <iostream>

#include "host/console/word_wrap.h"
#include "host/streams/standard_text.h"

namespace vestibar {
namespace {

// The columns of the terminal on the descriptor; 0 where it is none.
std::size_t terminalColumns(int descriptor) {
  if (isatty(descriptor) != 1) return 0;
  struct winsize size {};
  return ioctl(descriptor, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
}

}  // namespace

// POSIX text files are UTF-8 with line feeds, as the programs make them.
FileTextForm systemFileTextForm(TextLineEnds, bool) { return {}; }

std::string fileTextOf(std::string_view utf8, const FileTextForm&) { return std::string(utf8); }

// The standard streams' own buffers: the same bytes, in the same order as everything else the
// program writes there. Reports on a terminal break between words, one column short of its
// width, where the terminal would wrap them inside one.
std::unique_ptr<TextStream> makeSystemTextStream(StandardStream stream, const FileTextForm&) {
  if (stream == StandardStream::kOutput) return std::make_unique<TextStream>(std::cout.rdbuf());
  const std::size_t columns = terminalColumns(STDERR_FILENO);
  if (columns < 2) return std::make_unique<TextStream>(std::cerr.rdbuf());
  return std::make_unique<TextStream>(
      std::make_unique<WordWrappingBuffer>(std::cerr.rdbuf(), columns - 1));
}

}  // namespace vestibar
