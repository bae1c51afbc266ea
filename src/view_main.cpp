#include <iostream>
#include <string>
#include <vector>

#include "host/standard_descriptors.h"
#include "host/standard_streams.h"
#include "run/start_up.h"
#include "view/view_program.h"
#include "view/workbook.h"

int main(int argc, char** argv) {
  vestibar::openClosedStandardDescriptors();
  vestibar::useBinaryStandardStreams();
  vestibar::showUtf8OnConsole();
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const vestibar::ViewStreams streams{std::cin, std::cout, std::cerr};
  return vestibar::runView(arguments, streams, vestibar::programVersion,
                           vestibar::buildWorkbookWriter());
}
