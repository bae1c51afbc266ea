// bench_record_lines: writes the unsorted record lines of logs into a file, exactly as a run
// writes them into VESTIBAR.DOC before the sort; the benchmark sorts that file with the system's
// sort as the yardstick for a whole run.
//
//   bench_record_lines OUTPUT A:LOG|B:LOG...
//
// Each log is read with readLayoutA (A:) or readLayoutB (B:), in the order given.

#include <iostream>
#include <string>
#include <string_view>

#include "host/fatal_error.h"
#include "host/files/files.h"
#include "logs/layout_a.h"
#include "logs/layout_b.h"
#include "text/program_templates.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: bench_record_lines OUTPUT A:LOG|B:LOG...\n";
    return 2;
  }
  try {
    vestibar::OutputFile output(argv[1]);
    for (int i = 2; i < argc; ++i) {
      const std::string_view argument = argv[i];
      if (argument.size() < 3 || argument[1] != ':' || (argument[0] != 'A' && argument[0] != 'B')) {
        std::cerr << "bench_record_lines: " << argument << ": not A:LOG or B:LOG\n";
        return 2;
      }
      const std::string path(argument.substr(2));
      vestibar::InputFile log(path);
      if (argument[0] == 'A') {
        vestibar::readLayoutA(log, output, vestibar::recordTemplate, path);
      } else {
        vestibar::readLayoutB(log, output, vestibar::recordTemplate, path);
      }
      log.close();
    }
    output.close();
  } catch (const vestibar::FatalError& failure) {
    std::cerr << "bench_record_lines: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
