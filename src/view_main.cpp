#include <iostream>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/console_window.h"
#include "host/standard_descriptors.h"
#include "host/standard_streams.h"
#include "host/standard_text.h"
#include "text/program_version.h"
#include "view/view_program.h"
#include "view/workbook.h"

int main(int argc, char** argv) {
  vestibar::openClosedStandardDescriptors();
  vestibar::useBinaryStandardStreams();
  std::ios::sync_with_stdio(false);
  // Made before the console shows UTF-8: a pipe gets the code page the console had.
  const auto text = vestibar::makePersonTextStream(vestibar::StandardStream::kOutput);
  const auto errors = vestibar::makePersonTextStream(vestibar::StandardStream::kError);
  vestibar::showUtf8OnConsole();
  const std::vector<std::string> arguments = vestibar::commandLineArguments(argc, argv);
  const vestibar::ViewStreams streams{std::cin, std::cout, *errors, text.get()};
  const auto window = vestibar::makeStandardConsoleWindow();
  return vestibar::runInWindow(*window, *text, [&](bool ownWindow) {
    // A double-click names no document: the help says how to name one.
    const bool help = ownWindow && arguments.empty();
    return vestibar::runView(help ? std::vector<std::string>{"--help"} : arguments, streams,
                             vestibar::programVersion, vestibar::buildWorkbookWriter());
  });
}
