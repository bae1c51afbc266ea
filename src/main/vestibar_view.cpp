#include <cstdio>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "host/console/console_window.h"
#include "host/streams/command_line.h"
#include "host/streams/standard_descriptors.h"
#include "host/streams/standard_streams.h"
#include "host/streams/standard_text.h"
#include "text/program_version.h"
#include "view/view_program.h"
#include "view/workbook.h"

// The program's entry function catches what its work throws; before it, only the few bytes of
// setting up the streams and the console could fail, and they end the program with a line, never
// an abort.
int main(int argc, char** argv) try {
  vestibar::openClosedStandardDescriptors();
  vestibar::useBinaryStandardStreams();
  std::ios::sync_with_stdio(false);
  // Made before the console shows UTF-8: a pipe or a file gets the code page the console had,
  // with the line ends of the system's text files.
  constexpr auto kLineEnds = vestibar::TextLineEnds::kSystem;
  const auto text = vestibar::makePersonTextStream(vestibar::StandardStream::kOutput, kLineEnds);
  const auto utf8Text =
      vestibar::makePersonTextStream(vestibar::StandardStream::kOutput, kLineEnds, true);
  const auto errors = vestibar::makePersonTextStream(vestibar::StandardStream::kError, kLineEnds);
  vestibar::ViewStreams streams{std::cin, std::cout, *errors, text.get(), utf8Text.get()};
  streams.fileText = vestibar::systemFileTextForm(kLineEnds);
  streams.terminalOutput = vestibar::standardOutputIsATerminal();
  vestibar::showUtf8OnConsole();
  const std::vector<std::string> arguments = vestibar::commandLineArguments(argc, argv);
  const auto window = vestibar::makeStandardConsoleWindow();
  return vestibar::runInWindow(*window, *text, [&](bool ownWindow) {
    if (!ownWindow) {
      return vestibar::runView(arguments, streams, vestibar::programVersion,
                               vestibar::buildWorkbookWriter());
    }
    // Explorer's window of its own shows a document page by page, reports among its lines.
    vestibar::ConsolePager pager(*window, *text->rdbuf(), *errors->rdbuf());
    std::ostream pagedText(&pager.text());
    std::ostream pagedErrors(&pager.errors());
    pagedErrors.setf(std::ios::unitbuf);
    vestibar::ViewStreams paged{std::cin, std::cout, pagedErrors, &pagedText, &pagedText};
    paged.fileText = streams.fileText;
    paged.terminalOutput = streams.terminalOutput;
    const int status = vestibar::runViewInOwnWindow(arguments, paged, vestibar::programVersion,
                                                    vestibar::buildWorkbookWriter());
    pagedText.flush();
    return status;
  });
} catch (const std::bad_alloc&) {
  // A standard error that cannot take the line leaves the status alone to say it.
  static_cast<void>(std::fputs("vestibar-view: not enough memory\n", stderr));
  return vestibar::kViewTrouble;
} catch (...) {
  static_cast<void>(
      std::fputs("vestibar-view: its console and standard streams could not be set up\n", stderr));
  return vestibar::kViewTrouble;
}
