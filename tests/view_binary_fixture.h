#pragma once

// What the tests of the built vestibar-view share: a run of a program in a folder, a folder of
// logs converted by the built vestibar, and such a folder with its document and CSV ready.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binary_harness.h"
#include "logs/log_encoding.h"

namespace vestibar::binary_test {

// Runs `program` in `folder`, with standard input read from `input` (empty: a pipe that stays
// silent).
inline RunResult run(const fs::path& folder, const char* program,
                     std::vector<std::string> arguments, const fs::path& input = {}) {
  RunOptions options;
  options.arguments = std::move(arguments);
  options.standardInput = input;
  return runIn(folder, program, options);
}

// A folder of logs converted by vestibar; its VESTIBAR.DOC. A log that is missing would be reported
// with a pause of a second: give the folder logs of no calls instead.
inline fs::path convert(const fs::path& folder) {
  for (const auto& [name, emptyLog] : {std::pair{"KESTAL.LOG", encodeLayoutAHeader(0)},
                                       std::pair{"VORN.LOG", encodeLayoutBHeader(0)}}) {
    if (!fs::exists(folder / name) && !fs::exists(folder / "VORNIN.LOG")) {
      writeFile(folder / name, emptyLog);
    }
  }
  const RunResult converted = run(folder, kVestibar, {});
  EXPECT_EQ(converted.exitStatus, 0) << converted;
  return folder / "VESTIBAR.DOC";
}

// A folder with a converted document of the 2.23 sample logs, and its CSV form.
struct Converted {
  TempFolder folder;
  std::string document;
  std::string csv;

  Converted() {
    EXPECT_EQ(run(folder.path(), kMakeSampleLogs, {"--generation", "2.23", "."}).exitStatus, 0);
    document = readFile(convert(folder.path()));
    csv = run(folder.path(), kView, {"--csv", "VESTIBAR.DOC"}).out;
  }
  fs::path operator/(std::string_view name) const { return folder / name; }
};

}  // namespace vestibar::binary_test
