// What other programs and the folder's owner do while a run waits in its pause, on a POSIX
// system: links, renames and files that arrive.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "run/unfinished_run_fixture.h"

namespace vestibar {
namespace {

using namespace testing;  // the helpers of unfinished_run_fixture.h and run_as_fixture.h

// What another program, or the folder's owner, does while the run waits in the pause after a
// missing log. The run acts only on the files it has seen and made: what arrives in the folder is
// never deleted (the run says it was not converted), and a file put in place of the run's own is
// never read, nor taken for the finished document.
TEST(UnfinishedRunTest, WhatOthersDoWhileTheRunWaitsIsNeitherLostNorTakenForTheRunsOwn) {
  const Snapshot logs = logs223();
  const Snapshot version3 = logs300();
  const std::string voiceLog = logs.at("KESTAL.LOG");
  const auto without = [](Snapshot files, const std::string& name) {
    files.erase(name);
    return files;
  };
  struct Case {
    const char* name;
    Snapshot before;
    // What happens in the first pause; `outside` is a folder elsewhere.
    std::function<void(const TempFolder& folder, const TempFolder& outside)> during;
    // What the run reports on standard error, from the start: a notice once it has finished,
    // or its refusal.
    std::string report;
    // The logs the document is made of, where the run finishes.
    std::optional<Snapshot> converted;
    // Files that stand as given once the run has ended, whatever it did.
    Snapshot kept = {};
  };
  const std::string putIn =
      ": was put into the folder while the run was going on, so it was not converted; run "
      "vestibar again to convert it\n";
  const std::string replaced = "VESTIBAR.DOC: another file was put under this name";
  // Two lines out of order, so that they are told from a sorted copy of them.
  const std::string kEditorsFile = "SECRET b of the editor\r\nSECRET a of the editor\r\n";
  const std::vector<Case> cases = {
      {"a voice log moved in while the run waits after its Can't find", without(logs, "KESTAL.LOG"),
       [&](const TempFolder& folder, const TempFolder& outside) {
         outside.write("KESTAL.LOG", voiceLog);
         fs::rename(outside / "KESTAL.LOG", folder / "KESTAL.LOG");
       },
       "vestibar: KESTAL.LOG" + putIn, without(logs, "KESTAL.LOG")},
      {"an empty voice log that another program writes meanwhile",
       [&] {
         Snapshot files = logs;
         files["KESTAL.LOG"] = "";
         return files;
       }(),
       [&](const TempFolder& folder, const TempFolder&) {
         std::ofstream(folder / "KESTAL.LOG", std::ios::binary | std::ios::app) << voiceLog;
       },
       "vestibar: KESTAL.LOG: was empty when the run began and has been written since (by "
       "another program?), so it was not converted; run vestibar again once that is done to "
       "convert it\n",
       without(logs, "KESTAL.LOG")},
      {"an empty voice log deleted meanwhile",
       [&] {
         Snapshot files = logs;
         files["KESTAL.LOG"] = "";
         return files;
       }(),
       [&](const TempFolder& folder, const TempFolder&) { fs::remove(folder / "KESTAL.LOG"); },
       "", without(logs, "KESTAL.LOG")},
      {"an empty fax log replaced by a log meanwhile",
       [&] {
         Snapshot files = logs;
         files["VORN.LOG"] = "";
         return files;
       }(),
       [&](const TempFolder& folder, const TempFolder& outside) {
         outside.write("VORN.LOG", logs.at("VORN.LOG"));
         fs::rename(outside / "VORN.LOG", folder / "VORN.LOG");
       },
       "vestibar: VORN.LOG" + putIn, without(logs, "VORN.LOG")},
      {"an outgoing fax log moved in while the merge waits", without(version3, "VORNOUT.LOG"),
       [&](const TempFolder& folder, const TempFolder& outside) {
         outside.write("VORNOUT.LOG", version3.at("VORNOUT.LOG"));
         fs::rename(outside / "VORNOUT.LOG", folder / "VORNOUT.LOG");
       },
       "vestibar: VORNOUT.LOG" + putIn, without(version3, "VORNOUT.LOG")},
      // A file that the run makes is made only where nothing stands: a log put under its name
      // stays, and the run stops before it writes a byte there.
      {"a version 2.23 fax log moved in while a version 3 merge waits",
       without(version3, "VORNOUT.LOG"),
       [&](const TempFolder& folder, const TempFolder& outside) {
         outside.write("VORN.LOG", logs.at("VORN.LOG"));
         fs::rename(outside / "VORN.LOG", folder / "VORN.LOG");
       },
       "vestibar: VORN.LOG: another file stands under this name now", std::nullopt,
       {{"VORN.LOG", logs.at("VORN.LOG")}}},
      // cp keeps the file it writes into: the run knows its working copy by its size and change
      // time too, and neither reads nor deletes it once it is the user's.
      {"a version 2.23 voice log copied over the finished working copy while the merge waits",
       without(version3, "VORNIN.LOG"),
       [&](const TempFolder& folder, const TempFolder&) {
         std::ofstream(folder / "KESTAL.LOG", std::ios::binary | std::ios::trunc) << voiceLog;
       },
       "vestibar: KESTAL.LOG: another file was put under this name, or this file was written",
       std::nullopt, {{"KESTAL.LOG", voiceLog}}},
      {"a version 3 log moved in while a version 2.23 run waits", without(logs, "VORN.LOG"),
       [&](const TempFolder& folder, const TempFolder& outside) {
         outside.write("VORNIN.LOG", version3.at("VORNIN.LOG"));
         fs::rename(outside / "VORNIN.LOG", folder / "VORNIN.LOG");
       },
       "vestibar: VORNIN.LOG" + putIn, without(logs, "VORN.LOG")},
      {"a fax log in small letters moved in while the run waits after its Can't find",
       without(logs, "VORN.LOG"),
       [&](const TempFolder& folder, const TempFolder& outside) {
         outside.write("vorn.log", logs.at("VORN.LOG"));
         fs::rename(outside / "vorn.log", folder / "vorn.log");
       },
       "vestibar: vorn.log" + putIn, without(logs, "VORN.LOG")},
      {"the new document renamed away and a link to another file put in its place",
       without(logs, "VORN.LOG"),
       [](const TempFolder& folder, const TempFolder& outside) {
         fs::rename(folder / "VESTIBAR.DOC", outside / "taken");
         fs::create_symlink(outside / "secret", folder / "VESTIBAR.DOC");
       },
       "vestibar: " + replaced, std::nullopt},
      {"the new document replaced by a rename, as an editor saves a file",
       without(logs, "VORN.LOG"),
       [&](const TempFolder& folder, const TempFolder& outside) {
         outside.write("saved", kEditorsFile);
         fs::rename(outside / "saved", folder / "VESTIBAR.DOC");
       },
       "vestibar: " + replaced, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder outside;
    outside.write("secret", "SECRET lines of another file\r\n");
    TempFolder folder;
    writeAll(folder, c.before);
    ProgramRun run;
    run.keyboard.duringPause([&](int pause) {
      if (pause == 1) c.during(folder, outside);
    });
    run.run(folder);
    const Snapshot after = snapshotOf(folder.path());
    EXPECT_EQ(run.errors.str().rfind(c.report, 0), 0u) << run.errors.str();
    for (const auto& [name, bytes] : c.kept) {
      EXPECT_TRUE(after.count(name) > 0 && after.at(name) == bytes) << name << " stays as it was put";
    }
    // The other file's lines are copied nowhere; a file put in the folder stays as it was put.
    for (const auto& [name, bytes] : after) {
      if (bytes == kEditorsFile) continue;
      EXPECT_EQ(bytes.find("SECRET"), std::string::npos) << name << " holds the other file's lines";
    }
    if (c.converted) {
      EXPECT_EQ(run.status, kExitDone);
      EXPECT_EQ(run.errors.str(), c.report);
      // Empty logs go, by the run or by the user; what stands after the run comes on top.
      Snapshot expected;
      for (const auto& [name, bytes] : c.before) {
        if (!bytes.empty()) expected[name] = bytes;
      }
      for (const auto& [name, bytes] : snapshotOf(folder.path())) {
        if (name != "VESTIBAR.DOC") expected[name] = bytes;
      }
      expected["VESTIBAR.DOC"] = cleanDocument(*c.converted);
      expectSameFiles(after, expected);
      EXPECT_EQ(after.count("VESTIBAR.RUN") + after.count("VESTIBAR.TMP"), 0u);
    } else {
      EXPECT_EQ(run.status, kExitFailure);
      EXPECT_FALSE(run.wrote("Ready."));
      EXPECT_EQ(outside.read("secret"), "SECRET lines of another file\r\n");
    }
  }
}

}  // namespace
}  // namespace vestibar
