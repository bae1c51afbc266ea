#include "host/output/output_target.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/files/change_hook.h"
#include "host/files/test_folder.h"

namespace vestibar {
namespace {

namespace fs = std::filesystem;

using testing::failureOf;
using testing::TempFolder;

// The scratch files beside `name`: every name of the folder but those given.
std::set<std::string> othersIn(const TempFolder& folder, std::set<std::string> known) {
  std::set<std::string> others;
  for (const std::string& name : folder.names()) {
    if (known.count(name) == 0) others.insert(name);
  }
  return others;
}

// The old file stays whole until all is written, and is then replaced in one step by a new file;
// a second name of the old one keeps the old bytes.
TEST(OutputTargetTest, ReplacesARegularFileInOneStepOnceAllIsWritten) {
  TempFolder folder;
  folder.write("calls.csv", "old bytes");
  fs::create_hard_link(folder / "calls.csv", folder / "second.csv");
  OutputTarget target(folder / "calls.csv");
  EXPECT_EQ(target.kind(), FileKind::kRegular);
  target.write("new ");
  target.write("bytes");
  EXPECT_EQ(folder.read("calls.csv"), "old bytes") << "untouched while the output is written";
  const std::set<std::string> scratch = othersIn(folder, {"calls.csv", "second.csv"});
  ASSERT_EQ(scratch.size(), 1u);
  EXPECT_EQ(scratch.begin()->rfind(".calls.csv.vestibar-view-", 0), 0u) << *scratch.begin();
  target.finish();
  EXPECT_EQ(folder.read("calls.csv"), "new bytes");
  EXPECT_EQ(folder.read("second.csv"), "old bytes");
  EXPECT_EQ(folder.names(), (std::set<std::string>{"calls.csv", "second.csv"}));
}

// A target that is left before finish() keeps what stood under its name, and its scratch file
// goes; one that was never written makes nothing.
TEST(OutputTargetTest, OutputThatDoesNotFinishLeavesTheOldFileAndNoScratch) {
  struct Case {
    std::string name;
    std::optional<std::string> before;
    bool written;
    bool finished;
  };
  const std::vector<Case> cases = {
      {"a file, written and left", "old bytes", true, false},
      {"no file, written and left", std::nullopt, true, false},
      {"no file, nothing written, finished", std::nullopt, false, true},
      {"a file, nothing written, finished", "old bytes", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    if (c.before) folder.write("page.html", *c.before);
    {
      OutputTarget target(folder / "page.html");
      EXPECT_EQ(target.kind(), c.before ? FileKind::kRegular : FileKind::kAbsent);
      if (c.written) target.write("half a page");
      if (c.finished) target.finish();
    }
    EXPECT_EQ(folder.names(),
              c.before ? std::set<std::string>{"page.html"} : std::set<std::string>{});
    if (c.before) {
      EXPECT_EQ(folder.read("page.html"), *c.before);
    }
  }
}

// The changes that the target makes, in order, each as "what name", the scratch file by that
// name; and a name to take, once, right before the scratch file is made.
std::vector<std::string> changesMade;
fs::path nameToTake;
void recordChange(Change change, const fs::path& path) {
  static const char* const kWords[] = {"create", "remove", "rename", "write", "sync"};
  std::string name = path.filename().string();
  if (name.rfind(".calls.csv.vestibar-view-", 0) == 0) name = "the scratch file";
  changesMade.push_back(std::string(kWords[static_cast<int>(change)]) + " " + name);
  if (change == Change::kCreate && nameToTake.empty()) {
    nameToTake = path;
    testing::writeBytes(path, "another program's bytes");
  }
}

// Sets the hook for the life of a test, and takes it away however the test ends.
struct HookForTheTest {
  explicit HookForTheTest(ChangeHook hook) {
    changesMade.clear();
    nameToTake.clear();
    setChangeHook(hook);
  }
  ~HookForTheTest() { setChangeHook(nullptr); }
  HookForTheTest(const HookForTheTest&) = delete;
  HookForTheTest& operator=(const HookForTheTest&) = delete;
};

// The new file is on the disk before it takes the output's name: after a power loss the name
// holds the old file or the whole new one, never a new one cut short. A scratch name that another
// program takes between its choice and the create stays that program's, and another is chosen.
TEST(OutputTargetTest, NewFileIsOnTheDiskBeforeItTakesTheName) {
  TempFolder folder;
  folder.write("calls.csv", "old bytes");
  {
    const HookForTheTest hook(recordChange);
    OutputTarget target(folder / "calls.csv");
    target.write("new bytes");
    target.finish();
  }
  EXPECT_EQ(changesMade,
            (std::vector<std::string>{"create the scratch file", "create the scratch file",
                                      "sync calls.csv", "rename calls.csv"}));
  EXPECT_EQ(folder.read("calls.csv"), "new bytes");
  ASSERT_FALSE(nameToTake.empty());
  EXPECT_EQ(testing::readBytes(nameToTake), "another program's bytes");
  EXPECT_EQ(folder.names(), (std::set<std::string>{"calls.csv", nameToTake.filename().string()}));
}

TEST(OutputTargetTest, FileThatDidNotExistIsMadeByTheSameRename) {
  TempFolder folder;
  OutputTarget target(folder / "calls.csv");
  target.write("bytes");
  EXPECT_FALSE(folder.has("calls.csv"));
  target.finish();
  EXPECT_EQ(folder.read("calls.csv"), "bytes");
  EXPECT_EQ(folder.names(), std::set<std::string>{"calls.csv"});
}

// Windows keeps the read-only attribute in place of the permission bits.
TEST(OutputTargetTest, ReadOnlyFileIsReplacedAndStaysReadOnly) {
  TempFolder folder;
  folder.write("calls.csv", "old bytes");
  fs::permissions(folder / "calls.csv",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  OutputTarget target(folder / "calls.csv");
  target.write("new bytes");
  target.finish();
  EXPECT_EQ(folder.read("calls.csv"), "new bytes");
  EXPECT_EQ(fs::status(folder / "calls.csv").permissions() & fs::perms::owner_write,
            fs::perms::none);
  fs::permissions(folder / "calls.csv", fs::perms::owner_write, fs::perm_options::add);
}

// The identity of the very file, whatever its name: a second name of it is the same file, a copy
// is not, and a name of nothing is no file.
TEST(OutputTargetTest, TellsTheFileToReadByItsIdentity) {
  TempFolder folder;
  folder.write("VESTIBAR.DOC", "document");
  folder.write("COPY.DOC", "document");
  fs::create_hard_link(folder / "VESTIBAR.DOC", folder / "SECOND.DOC");
  const OutputTarget target(folder / "VESTIBAR.DOC");
  EXPECT_TRUE(target.isFileOf(folder / "VESTIBAR.DOC"));
  EXPECT_TRUE(target.isFileOf(folder / "SECOND.DOC"));
  EXPECT_FALSE(target.isFileOf(folder / "COPY.DOC"));
  EXPECT_FALSE(target.isFileOf(folder / "MISSING.DOC"));
  const OutputTarget absent(folder / "MISSING.DOC");
  EXPECT_FALSE(absent.isFileOf(folder / "MISSING.DOC"));
  EXPECT_FALSE(absent.isStandardInput());
}

// A folder is neither written into nor removed; a folder that comes under the name after the
// target was made neither.
TEST(OutputTargetTest, FolderIsNeverWrittenNorRemoved) {
  TempFolder folder;
  fs::create_directory(folder / "OLD");
  OutputTarget target(folder / "OLD");
  EXPECT_EQ(target.kind(), FileKind::kFolder);
  const std::string name = (folder / "OLD").string();
  EXPECT_EQ(failureOf([&] { target.write("bytes"); }),
            name + ": cannot open for writing: it is now a folder");
  EXPECT_TRUE(fs::is_directory(folder / "OLD"));

  {
    OutputTarget later(folder / "LATER");
    later.write("bytes");
    fs::create_directory(folder / "LATER");
    EXPECT_EQ(failureOf([&] { later.finish(); }),
              (folder / "LATER").string() + ": cannot open for writing: it is now a folder");
  }
  EXPECT_TRUE(fs::is_directory(folder / "LATER"));
  EXPECT_EQ(folder.names(), (std::set<std::string>{"LATER", "OLD"})) << "the scratch file went";
}

TEST(OutputTargetTest, MissingFolderIsReportedByTheOutputsName) {
  TempFolder folder;
  OutputTarget target(folder / "NONE" / "calls.csv");
  EXPECT_EQ(target.kind(), FileKind::kAbsent);
  EXPECT_EQ(
      failureOf([&] { target.write("bytes"); }),
      (folder / "NONE" / "calls.csv").string() + ": cannot create: No such file or directory");
}

}  // namespace
}  // namespace vestibar
