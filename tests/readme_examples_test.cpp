// Runs the examples that README.md quotes in its ```console blocks, in order, as a reader types
// them into one shell in a clone that scripts/demo.sh has set up, and compares what they write
// with what the README shows, so that the README keeps telling what the programs do and can be
// followed from its first example to its last. In such a block a line "$ COMMAND" is run by
// /bin/sh in the folder the command before it left the shell in, and the lines after it, up to
// the next command or the end of the block, are what it writes on standard output, blank for
// blank: the text view writes no blanks at a line's end, so what the README shows is what the
// programs print. The clone stands at /home/me/vestibar in the README: its own path shows so. A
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

std::string withReadmePath(std::string text, const std::string& clone) {
  for (std::size_t at; (at = text.find(clone)) != std::string::npos;) {
    text.replace(at, clone.size(), "/home/me/vestibar");
  }
  return text;
}

TEST(ReadmeExamplesTest, EveryQuotedCommandInOrderWritesWhatTheReadmeShows) {
  const std::vector<Example> examples = consoleExamples(kReadme);
  ASSERT_FALSE(examples.empty()) << "no console examples found in " << kReadme;
  TempFolder programs;
  installNames(programs.path());
  TempFolder clone;
  makeDemoFolder(clone.path());
  const std::string clonePath = fs::canonical(clone.path()).string();
  // Where each command leaves the shell, for the next one.
  const fs::path whereLeft = programs.path() / "where";
  fs::path here = clone.path();
  for (const Example& example : examples) {
    SCOPED_TRACE("README.md line " + std::to_string(example.line) + ": " + example.command);
    RunOptions options;
    options.arguments = {"-c", "PATH=\"" + programs.path().string() + ":$PATH\"\n" +
                                   example.command + "\nstatus=$?\npwd > \"" +
                                   whereLeft.string() + "\"\nexit $status"};
    const RunResult result = runIn(here, "/bin/sh", options);
    EXPECT_EQ(result.err, "") << result;
    EXPECT_EQ(withReadmePath(withoutCarriageReturns(result.out), clonePath), example.output)
        << result;
    std::string left = readFile(whereLeft);
    if (left.ends_with('\n')) left.pop_back();
    ASSERT_FALSE(left.empty());
    here = left;
  }
}

}  // namespace
}  // namespace vestibar::binary_test
