// Runs the examples that README.md quotes in its ```console blocks and compares what they write
// with what the README shows, so that the README keeps telling what the programs do. In such a
// block a line "$ COMMAND" is run by /bin/sh, and the lines after it, up to the next command or
// the end of the block, are what it writes on standard output, blank for blank: the text view
// writes no blanks at a line's end, so what the README shows is what the programs print. A
// Markdown block shows no carriage return, so those of the CSV are left out of the comparison.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "binary_harness.h"

namespace vestibar::binary_test {
namespace {

const char* const kReadme = VESTIBAR_README;

struct Example {
  int line;  // the command's line in the README
  std::string command;
  std::string output;
};

std::vector<Example> consoleExamples(const fs::path& markdown) {
  std::ifstream file(markdown);
  EXPECT_TRUE(file.good()) << "cannot read " << markdown;
  std::vector<Example> examples;
  bool inBlock = false;
  bool commandInBlock = false;
  std::string text;
  for (int number = 1; std::getline(file, text); ++number) {
    if (!inBlock) {
      inBlock = text == "```console";
      commandInBlock = false;
    } else if (text.starts_with("```")) {
      inBlock = false;
    } else if (text.starts_with("$ ")) {
      examples.push_back({number, text.substr(2), ""});
      commandInBlock = true;
    } else if (!commandInBlock) {
      ADD_FAILURE() << "README.md line " << number << ": output before any command";
    } else {
      examples.back().output += text + "\n";
    }
  }
  EXPECT_FALSE(inBlock) << "README.md ends inside a console block";
  return examples;
}

std::string withoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

// The programs under the names they are installed by.
void installNames(const fs::path& bin) {
  fs::create_symlink(kVestibar, bin / "vestibar");
  fs::create_symlink(kView, bin / "vestibar-view");
  fs::create_symlink(kMakeSampleLogs, bin / "vestibar-sample-logs");
}

// The folder as scripts/demo.sh leaves the source tree: sample/2.23 and sample/3.00 hold the
// sample logs and the documents converted from them.
void makeDemoFolder(const fs::path& folder) {
  for (const char* generation : {"2.23", "3.00"}) {
    const std::string logs = "sample/" + std::string(generation);
    const RunResult made = makeSampleLogs(folder, {"--generation", generation, logs});
    ASSERT_EQ(made.exitStatus, 0) << made;
    const RunResult run = runIn(folder / logs, kVestibar, {});
    ASSERT_EQ(run.exitStatus, 0) << run;
  }
}

TEST(ReadmeExamplesTest, EachQuotedCommandWritesWhatTheReadmeShows) {
  const std::vector<Example> examples = consoleExamples(kReadme);
  ASSERT_FALSE(examples.empty()) << "no console examples found in " << kReadme;
  TempFolder programs;
  installNames(programs.path());
  for (const Example& example : examples) {
    SCOPED_TRACE("README.md line " + std::to_string(example.line) + ": " + example.command);
    TempFolder folder;
    makeDemoFolder(folder.path());
    RunOptions options;
    options.arguments = {"-c",
                         "PATH=\"" + programs.path().string() + ":$PATH\"\n" + example.command};
    const RunResult result = runIn(folder.path(), "/bin/sh", options);
    EXPECT_EQ(result.err, "") << result;
    EXPECT_EQ(withoutCarriageReturns(result.out), example.output) << result;
  }
}

}  // namespace
}  // namespace vestibar::binary_test
