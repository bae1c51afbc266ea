// What users, other programs and disks do to the folder between two runs: moving or linking the
// backup back, copying logs in, de-duplicating, hard links, copying the folder, taking the logs
// away, an unreadable folder, a tight file-creation mask. The last finished document must be in
// VESTIBAR.DOC or VESTIBAR.SIK after the run, or the run must refuse with the folder unchanged.

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "run/run_as_fixture.h"
#include "run/unfinished_run_fixture.h"

namespace vestibar {
namespace {

using namespace testing;  // the helpers of unfinished_run_fixture.h and run_as_fixture.h

// A finished run in the folder as it stands; gives the document it made.
std::string finishedRun(const TempFolder& folder) {
  // An expectation does not end the test, so after a failed run this still returns whatever
  // VESTIBAR.DOC holds.
  ProgramRun run;
  run.run(folder);
  EXPECT_EQ(run.status, kExitDone) << run.errors.str();
  return folder.read("VESTIBAR.DOC");
}

// Every file of the folder made anew under its name, as a copy of the folder (cp -a) has them:
// the same names and bytes, other files.
void copyFolderInPlace(const TempFolder& folder) {
  // The second folder must hold everything before the originals are removed, since the bytes come
  // back from there. The cases that use this expect the next run to refuse although no name and no
  // byte has changed.
  TempFolder copy;
  fs::copy(folder.path(), copy.path(), fs::copy_options::recursive);
  for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove_all(entry.path());
  fs::copy(copy.path(), folder.path(), fs::copy_options::recursive);
}

// Makes `to` a second name of the file `from`, so that a write through either name changes both.
// Whatever stood under `to` goes first, because create_hard_link fails on a name that exists,
// while fs::remove accepts one that does not.
void hardLink(const TempFolder& folder, const char* from, const char* to) {
  fs::remove(folder / to);
  fs::create_hard_link(folder / from, folder / to);
}

TEST(UnfinishedRunTest, WhatUsersAndOtherProgramsDoBetweenTwoRunsLosesNothing) {
  using World = std::function<void(const TempFolder& folder, const TempFolder& outside)>;
  struct Case {
    const char* name;
    Snapshot logs;
    // Brings the folder (which holds the logs) to where the user acts; gives the last finished
    // document that must survive.
    std::function<std::string(const TempFolder&)> before;
    // What the user, another program or the world does then; `outside` is a folder elsewhere.
    World world;
    // How the run after begins its report when it must refuse; empty when it must finish.
    std::string refusal;
    As as;
    std::optional<mode_t> mask;
  };
  const auto cutFaxLogThenFail = [](const TempFolder& folder) {
    const std::string finished = finishedRun(folder);
    folder.write("VORN.LOG", folder.read("VORN.LOG").substr(0, 3000));
    ProgramRun failed;
    failed.run(folder);
    EXPECT_EQ(failed.status, kExitFailure);
    EXPECT_EQ(folder.read("VESTIBAR.SIK"), finished);
    return finished;
  };
  const auto repair = [](const TempFolder& folder) {
    folder.write("VORN.LOG", logs223().at("VORN.LOG"));
  };
  // A run stopped once it has made its document (and, in version 3, its working copies).
  const auto stopped = [](const Snapshot& logs) {
    return [logs](const TempFolder& folder) {
      folder.write("VESTIBAR.DOC", kPrevious);
      EXPECT_EQ(runBrokenAt(folder, breakChecksOfAFinishedRun(logs) - 2), kExitBreak);
      EXPECT_NE(folder.read("VESTIBAR.DOC"), kPrevious);
      return kPrevious;
    };
  };
  const auto convertedTwice = [](const TempFolder& folder) {
    finishedRun(folder);
    return finishedRun(folder);
  };
  const auto previousDocument = [](const TempFolder& folder) {
    folder.write("VESTIBAR.DOC", kPrevious);
    return kPrevious;
  };
  const auto linked = [](const char* from, const char* to) -> World {
    return [from, to](const TempFolder& folder, const TempFolder&) { hardLink(folder, from, to); };
  };
  const auto linkedFromOutside = [](const char* name) -> World {
    return [name](const TempFolder& folder, const TempFolder& outside) {
      fs::create_hard_link(outside / "kept", folder / name);
    };
  };
  const auto removed = [](std::vector<std::string> names) -> World {
    return [names](const TempFolder& folder, const TempFolder&) {
      for (const std::string& name : names) fs::remove(folder / name);
    };
  };
  const World copiedFolder = [](const TempFolder& folder, const TempFolder&) {
    copyFolderInPlace(folder);
  };
  const std::string usersNotes = "notes of mine, no document\r\n";
  const std::string unknownCopy = "KESTAL.LOG: VESTIBAR.RUN names a working copy";
  const std::string alteredCopy = "KESTAL.LOG: VESTIBAR.RUN names this file as a working copy";
  const std::string strangeWorkFile = "VESTIBAR.TMP: the run keeps its sorted lines under this name";
  // Stands for the folder's own name in a report.
  const std::string folderName = "FOLDER";
  const std::string unfinishedDocument = "VESTIBAR.DOC: is no finished document";
  const std::string unknownDocument = "VESTIBAR.DOC: VESTIBAR.RUN names a VESTIBAR.DOC";
  const std::string noMark = "VESTIBAR.RUN: does not begin as the mark of a vestibar run";
  // Changes the mark as `damage` says, or deletes it (and the sorted lines) where it says
  // false; then the log is repaired.
  const auto damagedMark = [&](std::function<bool(std::string&)> damage) -> World {
    return [damage, repair](const TempFolder& folder, const TempFolder&) {
      std::string mark = folder.read("VESTIBAR.RUN");
      if (damage(mark)) {
        folder.write("VESTIBAR.RUN", mark);
      } else {
        fs::remove(folder / "VESTIBAR.RUN");
        fs::remove(folder / "VESTIBAR.TMP");
      }
      repair(folder);
    };
  };
  const auto linkedToNothing = [](std::vector<std::string> names) -> World {
    return [names](const TempFolder& folder, const TempFolder& outside) {
      for (const std::string& name : names) {
        fs::remove(folder / name);
        fs::create_symlink(outside / "share" / name, folder / name);
      }
    };
  };
  const std::vector<Case> cases = {
      {"the backup moved back by hand after a failed run, the log repaired", logs223(),
       cutFaxLogThenFail,
       [&](const TempFolder& folder, const TempFolder&) {
         fs::rename(folder / "VESTIBAR.SIK", folder / "VESTIBAR.DOC");
         repair(folder);
       },
       "", As::kSelf, std::nullopt},
      // A file of the user's that is no finished document goes over no backup with content;
      // where there is none, a stopped run kept it as VESTIBAR.SIK, and moved back over the
      // run's new document it is known as that file.
      {"a file of the user's kept as the backup by a stopped run, moved back over its new document",
       logs223(),
       [usersNotes](const TempFolder& folder) {
         folder.write("VESTIBAR.DOC", usersNotes);
         EXPECT_EQ(runBrokenAt(folder, breakChecksOfAFinishedRun(logs223()) - 2), kExitBreak);
         EXPECT_EQ(folder.read("VESTIBAR.SIK"), usersNotes);
         return usersNotes;
       },
       [](const TempFolder& folder, const TempFolder&) {
         fs::rename(folder / "VESTIBAR.SIK", folder / "VESTIBAR.DOC");
       },
       "", As::kSelf, std::nullopt},
      // cp writes into the file that stands under the name, which the failed run's mark names:
      // a finished document all the same, which is kept as one.
      {"the backup copied back with cp after a failed run and deleted, the log repaired",
       logs223(), cutFaxLogThenFail,
       [&](const TempFolder& folder, const TempFolder&) {
         std::ofstream(folder / "VESTIBAR.DOC", std::ios::binary | std::ios::trunc)
             << folder.read("VESTIBAR.SIK");
         fs::remove(folder / "VESTIBAR.SIK");
         repair(folder);
       },
       "", As::kSelf, std::nullopt},
      {"the backup linked back by hand after a failed run, the log repaired", logs223(),
       cutFaxLogThenFail,
       [&](const TempFolder& folder, const TempFolder&) {
         hardLink(folder, "VESTIBAR.SIK", "VESTIBAR.DOC");
         repair(folder);
       },
       "", As::kSelf, std::nullopt},
      {"version 2.23 logs copied over the working copies of a stopped version 3 run", logs300(),
       stopped(logs300()),
       [](const TempFolder& folder, const TempFolder&) { writeAll(folder, logs223()); },
       alteredCopy, As::kSelf, std::nullopt},
      {"version 2.23 logs put in place of the working copies of a stopped version 3 run", logs300(),
       stopped(logs300()),
       [](const TempFolder& folder, const TempFolder&) {
         fs::remove(folder / "KESTAL.LOG");
         fs::remove(folder / "VORN.LOG");
         writeAll(folder, logs223());
       },
       unknownCopy, As::kSelf, std::nullopt},
      {"the version 3 logs taken away after a stopped version 3 run", logs300(), stopped(logs300()),
       removed({"VORNVM.LOG", "VORNIN.LOG", "VORNOUT.LOG"}),
       "KESTAL.LOG: VESTIBAR.RUN names it as a working copy", As::kSelf, std::nullopt},
      {"the version 3 logs and one working copy taken away after a stopped version 3 run",
       logs300(), stopped(logs300()),
       removed({"VORNVM.LOG", "VORNIN.LOG", "VORNOUT.LOG", "KESTAL.LOG"}),
       "VORN.LOG: VESTIBAR.RUN names it as a working copy", As::kSelf, std::nullopt},
      {"a version 2.23 log copied into a complete working copy, its modification time put back",
       logs300(), stopped(logs300()),
       [](const TempFolder& folder, const TempFolder&) {
         const auto modified = fs::last_write_time(folder / "KESTAL.LOG");
         std::ofstream(folder / "KESTAL.LOG", std::ios::binary | std::ios::trunc)
             << logs223().at("KESTAL.LOG");
         fs::last_write_time(folder / "KESTAL.LOG", modified);
       },
       alteredCopy, As::kSelf, std::nullopt},
      {"a power loss that kept the mark's notes of complete working copies but not all of their "
       "bytes",
       logs300(), stopped(logs300()),
       [](const TempFolder& folder, const TempFolder&) {
         for (const char* copy : {"KESTAL.LOG", "VORN.LOG"}) {
           fs::resize_file(folder / copy, fs::file_size(folder / copy) / 2);
         }
       },
       "", As::kSelf, std::nullopt},
      {"the voice-mail log taken away after a stopped version 3 run", logs300(), stopped(logs300()),
       removed({"VORNVM.LOG"}), "", As::kSelf, std::nullopt},
      {"VESTIBAR.DOC and VESTIBAR.SIK made one file by a de-duplicating tool", logs223(),
       convertedTwice, linked("VESTIBAR.SIK", "VESTIBAR.DOC"), "", As::kSelf, std::nullopt},
      {"KESTAL.LOG hard-linked as VESTIBAR.TMP", logs223(), previousDocument,
       linked("KESTAL.LOG", "VESTIBAR.TMP"), strangeWorkFile, As::kSelf, std::nullopt},
      {"VORNIN.LOG hard-linked as VESTIBAR.TMP", logs300(), previousDocument,
       linked("VORNIN.LOG", "VESTIBAR.TMP"), strangeWorkFile, As::kSelf, std::nullopt},
      {"VESTIBAR.DOC hard-linked as VESTIBAR.TMP", logs223(), previousDocument,
       linked("VESTIBAR.DOC", "VESTIBAR.TMP"), strangeWorkFile, As::kSelf, std::nullopt},
      {"a file elsewhere hard-linked as VESTIBAR.TMP", logs300(), previousDocument,
       linkedFromOutside("VESTIBAR.TMP"), strangeWorkFile, As::kSelf, std::nullopt},
      {"a file elsewhere hard-linked as VESTIBAR.RUN", logs223(), previousDocument,
       linkedFromOutside("VESTIBAR.RUN"), "VESTIBAR.RUN: does not begin as the mark", As::kSelf,
       std::nullopt},
      {"an empty file elsewhere hard-linked as VESTIBAR.DOC", logs223(),
       [](const TempFolder&) { return std::string(); },
       [](const TempFolder& folder, const TempFolder& outside) {
         outside.write("kept", "");
         fs::create_hard_link(outside / "kept", folder / "VESTIBAR.DOC");
       },
       "", As::kSelf, std::nullopt},
      {"the folder copied after a run that stopped with its new document", logs223(),
       stopped(logs223()), copiedFolder, unknownDocument, As::kSelf, std::nullopt},
      {"the folder copied after a version 3 run that stopped", logs300(), stopped(logs300()),
       copiedFolder, unknownDocument, As::kSelf, std::nullopt},
      {"the logs taken away after a finished run", logs223(), finishedRun,
       [](const TempFolder& folder, const TempFolder&) {
         fs::remove(folder / "KESTAL.LOG");
         fs::remove(folder / "VORN.LOG");
       },
       folderName + ": no logs in this folder", As::kSelf, std::nullopt},
      {"a mark of 16 MiB, sparse", logs223(), previousDocument,
       [](const TempFolder& folder, const TempFolder&) {
         folder.write("VESTIBAR.RUN", "");
         fs::resize_file(folder / "VESTIBAR.RUN", 1 << 24);
       },
       "VESTIBAR.RUN: holds 16777216 bytes", As::kSelf, std::nullopt},
      {"a folder that may be written but not read", logs223(), previousDocument,
       [](const TempFolder& folder, const TempFolder&) {
         fs::permissions(folder.path(), fs::perms(0300));
       },
       folderName +
           ": cannot lock this folder: Permission denied; the run must be allowed to read the "
           "folder",
       As::kUnprivileged, std::nullopt},
      {"a folder that may be read but not written", logs223(), previousDocument,
       [](const TempFolder& folder, const TempFolder&) {
         fs::permissions(folder.path(), fs::perms(0500));
       },
       folderName + ": cannot write in this folder: Permission denied", As::kUnprivileged,
       std::nullopt},
      {"a VESTIBAR.DOC that may not be written", logs223(), previousDocument,
       [](const TempFolder& folder, const TempFolder&) {
         fs::permissions(folder / "VESTIBAR.DOC", fs::perms(0444));
       },
       "VESTIBAR.DOC: cannot open for writing: Permission denied; the file is read-only, and "
       "chmod u+w VESTIBAR.DOC makes it writable",
       As::kUnprivileged, std::nullopt},
      {"a file-creation mask that leaves the owner only reading", logs300(), previousDocument,
       [](const TempFolder&, const TempFolder&) {}, "", As::kUnprivileged, 0277},
      // The mark of a failed run, lost or damaged before the run after the repair: the record
      // lines that the failed run left in VESTIBAR.DOC must not go over the last finished
      // document in VESTIBAR.SIK.
      {"the mark deleted after a failed run, the log repaired", logs223(), cutFaxLogThenFail,
       damagedMark([](std::string&) { return false; }), unfinishedDocument, As::kSelf,
       std::nullopt},
      {"the mark emptied after a failed run, the log repaired", logs223(), cutFaxLogThenFail,
       damagedMark([](std::string& mark) {
         mark.clear();
         return true;
       }),
       unfinishedDocument, As::kSelf, std::nullopt},
      {"the mark cut to its first line after a failed run, the log repaired", logs223(),
       cutFaxLogThenFail, damagedMark([](std::string& mark) {
         mark.resize(mark.find('\n') + 1);
         return true;
       }),
       unfinishedDocument, As::kSelf, std::nullopt},
      {"the mark's line ends made carriage returns alone", logs223(), cutFaxLogThenFail,
       damagedMark([](std::string& mark) {
         std::erase(mark, '\n');
         return true;
       }),
       noMark, As::kSelf, std::nullopt},
      {"the mark in UTF-16", logs223(), cutFaxLogThenFail, damagedMark([](std::string& mark) {
         std::string wide = "\xFF\xFE";
         for (const char c : mark) wide.append({c, '\0'});
         mark = wide;
         return true;
       }),
       noMark, As::kSelf, std::nullopt},
      {"the mark in lower case", logs223(), cutFaxLogThenFail, damagedMark([](std::string& mark) {
         for (char& c : mark) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
         return true;
       }),
       noMark, As::kSelf, std::nullopt},
      {"a small file of the user's named VESTIBAR.RUN", logs223(), previousDocument,
       [](const TempFolder& folder, const TempFolder&) {
         folder.write("VESTIBAR.RUN", "run the conversion on Fridays\n");
       },
       noMark, As::kSelf, std::nullopt},
      // A log that leads nowhere is no empty log: converting without it would lose its calls.
      {"a voice log linked to a share that is not mounted", logs223(), previousDocument,
       linkedToNothing({"KESTAL.LOG"}),
       "KESTAL.LOG: is a symbolic link to a file that is not there", As::kSelf, std::nullopt},
      {"the version 3 logs linked to a share that is not mounted", logs300(), previousDocument,
       linkedToNothing({"VORNVM.LOG", "VORNIN.LOG", "VORNOUT.LOG"}),
       "VORNVM.LOG: is a symbolic link to a file that is not there", As::kSelf, std::nullopt},
      {"one fax log linked to a share that is not mounted", logs300(), previousDocument,
       linkedToNothing({"VORNOUT.LOG"}),
       "VORNOUT.LOG: is a symbolic link to a file that is not there", As::kSelf, std::nullopt},
      // Root in a folder of another user's: what that user put there would steer root's run.
      {"root's run where the voice-mail log is a set-user-ID program and a fax log makes the run "
       "fail",
       logs300(), previousDocument,
       [](const TempFolder& folder, const TempFolder&) {
         fs::permissions(folder / "VORNVM.LOG", fs::perms(04755));
         folder.write("VORNIN.LOG", folder.read("VORNIN.LOG").substr(0, 400));
       },
       folderName + ": this folder belongs to ", As::kRootInAnotherUsersFolder, std::nullopt},
      // Root in a folder of root's that others may write: what they put there would steer root's
      // run just as well.
      {"root's run in a folder everyone may write, a log linked to a file only root may read",
       logs223(), previousDocument,
       [](const TempFolder& folder, const TempFolder& outside) {
         fs::permissions(outside / "kept", fs::perms(0600));
         fs::remove(folder / "KESTAL.LOG");
         fs::create_symlink(outside / "kept", folder / "KESTAL.LOG");
         fs::permissions(folder.path(), fs::perms(0777));
       },
       folderName + ": others may write in this folder", As::kRootWhereOthersWrite, std::nullopt},
      {"root's run in a shared folder with the sticky bit, a log hard-linked to a file only root "
       "may read",
       logs223(), previousDocument,
       [](const TempFolder& folder, const TempFolder& outside) {
         fs::permissions(outside / "kept", fs::perms(0600));
         fs::remove(folder / "VORN.LOG");
         fs::create_hard_link(outside / "kept", folder / "VORN.LOG");
         fs::permissions(folder.path(), fs::perms(01777));
       },
       folderName + ": others may write in this folder", As::kRootWhereOthersWrite, std::nullopt},
      {"root's run in a folder its group may write", logs223(), previousDocument,
       [](const TempFolder& folder, const TempFolder&) {
         fs::permissions(folder.path(), fs::perms(0770));
       },
       folderName + ": others may write in this folder", As::kRootWhereOthersWrite, std::nullopt},
      {"root's run where a log is a link to a file that only root may read", logs223(),
       previousDocument,
       [](const TempFolder& folder, const TempFolder& outside) {
         fs::permissions(outside / "kept", fs::perms(0600));
         fs::remove(folder / "KESTAL.LOG");
         fs::create_symlink(outside / "kept", folder / "KESTAL.LOG");
       },
       folderName + ": this folder belongs to ", As::kRootInAnotherUsersFolder, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (needsRoot(c.as) && ::geteuid() != 0) {
      std::cout << "[ SKIPPED  ] " << c.name << ": the tests do not run as root\n";
      continue;
    }
    TempFolder outside;
    outside.write("kept", "a file of another folder");
    TempFolder folder;
    writeAll(folder, c.logs);
    const std::string finished = c.before(folder);
    c.world(folder, outside);
    const Snapshot outsideBefore = snapshotOf(outside.path());
    Snapshot logsNow;
    for (const auto& [name, bytes] : c.logs) {
      if (folder.has(name)) logsNow[name] = bytes;
    }
    const fs::perms mode = fs::status(folder.path()).permissions();
    fs::permissions(folder.path(), fs::perms(0700));
    const Snapshot before = snapshotOf(folder.path());

    // A run that must refuse refuses again when it is run once more.
    for (int run = 0; run < (c.refusal.empty() ? 1 : 2); ++run) {
      fs::permissions(folder.path(), mode);
      const RunOutcome rerun = runAs(folder, c.as, c.mask);
      fs::permissions(folder.path(), fs::perms(0700));
      const Snapshot after = snapshotOf(folder.path());
      if (c.refusal.empty()) {
        EXPECT_EQ(rerun.status, kExitDone) << rerun.errors;
        Snapshot expected = logsNow;
        expected["VESTIBAR.DOC"] = cleanDocument(logsNow);
        if (!finished.empty()) expected["VESTIBAR.SIK"] = finished;
        expectSameFiles(after, expected);
      } else {
        EXPECT_EQ(rerun.status, kExitFailure);
        const std::string refusal =
            c.refusal.rfind(folderName, 0) == 0
                ? folder.path().string() + c.refusal.substr(folderName.size())
                : c.refusal;
        EXPECT_EQ(rerun.errors.rfind("vestibar: " + refusal, 0), 0u) << rerun.errors;
        EXPECT_EQ(after, before) << "the folder is unchanged";
        const auto holds = [&](const char* name) {
          return after.count(name) > 0 && after.at(name) == finished;
        };
        EXPECT_TRUE(holds("VESTIBAR.DOC") || holds("VESTIBAR.SIK"));
      }
    }
    EXPECT_EQ(snapshotOf(outside.path()), outsideBefore) << "nothing elsewhere is written";
  }
}

}  // namespace
}  // namespace vestibar
