// Power losses at every point of recorded runs, on the model disk of host/disk_model.h: every
// state that a run's own changes can leave after a power loss, in each order the file system may
// keep them (host/crash_states.h), then again during the run after it, and a third time. In
// each state the last finished document stands whole in VESTIBAR.DOC or VESTIBAR.SIK and the logs
// are unchanged, before the run after it and once that run is over; and that run either makes the
// document that a clean run makes of the logs, or refuses with a message that names a cause the
// state can show.
//
// A lost document or log fails the test. What else the runs do is counted and reported, each kind
// with one example of it and the state that led to it: a refusal that blames the user for what
// only the disk did, say. CI explores a sample of the states; VESTIBAR_POWER_LOSS=all explores
// every state after the first power loss, and samples of the states after the second and the
// third.

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/files/crash_states.h"
#include "host/files/disk_model.h"
#include "run/unfinished_run_fixture.h"

namespace vestibar {
namespace {

using namespace testing;  // the logs and documents of unfinished_run_fixture.h

constexpr std::string_view kDocument = "VESTIBAR.DOC";
constexpr std::string_view kBackup = "VESTIBAR.SIK";
constexpr std::string_view kMark = "VESTIBAR.RUN";

// The run's folder: a real, empty folder, which the run locks; its files live on the model.
const fs::path& runFolder() {
  static const TempFolder folder;
  modelDisk().useFolder(folder.path());
  return folder.path();
}

DiskState folderWith(const Snapshot& files) {
  modelDisk().load({});
  for (const auto& [name, bytes] : files) modelDisk().putFile(name, bytes);
  return modelDisk().state();
}

Snapshot bytesOf(const DiskState& state) {
  Snapshot files;
  for (const auto& [name, birth] : state.names) files[name] = state.files.at(birth).bytes;
  return files;
}

// "VESTIBAR.DOC 6764, VESTIBAR.RUN 180", for a report.
std::string sizesOf(const DiskState& state) {
  std::string sizes;
  for (const auto& [name, birth] : state.names) {
    if (!sizes.empty()) sizes += ", ";
    sizes += name + " " + std::to_string(state.files.at(birth).bytes.size());
  }
  return sizes.empty() ? "none" : sizes;
}

std::string bytesUnder(const DiskState& state, std::string_view name) {
  return state.has(name) ? state.file(name).bytes : std::string();
}

// One run of the program on the model disk, recorded.
struct Outcome {
  int status = -1;
  std::string errors;
  DiskState after;
  DiskRecord record;
  std::uint64_t clock = 0;
  int breakChecks = 0;
};

Outcome runOn(const DiskState& state, std::uint64_t clock,
              const std::function<void(ProgramRun&)>& setUp = {}) {
  const fs::path& folder = runFolder();
  modelDisk().load(state, clock);
  modelDisk().startRecording();
  ProgramRun run;
  if (setUp) setUp(run);
  run.run(folder);
  Outcome outcome;
  outcome.record = modelDisk().stopRecording();
  outcome.status = run.status;
  outcome.errors = run.errors.str();
  outcome.after = modelDisk().state();
  outcome.clock = modelDisk().clock();
  outcome.breakChecks = run.keyboard.checks();
  return outcome;
}

// What the folder holds before the recorded run, and what happens during it.
struct Scenario {
  const char* name;
  Snapshot logs;
  std::string previous;
  std::string olderBackup;
  // Before it, a run stopped by the keyboard break once it had made its new document.
  bool stoppedRun = false;
  // A log missing as the run begins, which another program puts into the folder while the run
  // waits after "Can't find" it.
  std::string arrivingLog;
  std::string arrivingBytes;
};

// The name alone, in the test's name and its failures.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

std::vector<Scenario> scenarios() {
  Snapshot noFaxOut = logs300();
  const std::string faxOut = noFaxOut.at("VORNOUT.LOG");
  noFaxOut.erase("VORNOUT.LOG");
  return {
      {"Logs223PreviousAndOlderBackup", logs223(), kPrevious, kOlderBackup, false, "", ""},
      {"Logs300PreviousAndOlderBackup", logs300(), kPrevious, kOlderBackup, false, "", ""},
      {"Logs223NoDocument", logs223(), "", "", false, "", ""},
      {"Logs223AfterAStoppedRun", logs223(), kPrevious, kOlderBackup, true, "", ""},
      {"Logs300AfterAStoppedRun", logs300(), kPrevious, kOlderBackup, true, "", ""},
      {"Logs300FaxLogArrivesDuringItsPause", noFaxOut, kPrevious, "", false, "VORNOUT.LOG", faxOut},
  };
}

DiskState startOf(const Scenario& scenario) {
  Snapshot files = scenario.logs;
  if (!scenario.previous.empty()) files[std::string(kDocument)] = scenario.previous;
  if (!scenario.olderBackup.empty()) files[std::string(kBackup)] = scenario.olderBackup;
  DiskState start = folderWith(files);
  if (!scenario.stoppedRun) return start;
  const int checks = runOn(start, 0).breakChecks;
  const Outcome stopped =
      runOn(start, 0, [&](ProgramRun& run) { run.keyboard.breakAtCheck(checks - 2); });
  EXPECT_EQ(stopped.status, kExitBreak) << stopped.errors;
  EXPECT_TRUE(stopped.after.has(kMark));
  return stopped.after;
}

// Another program puts the log into the folder while the run waits after "Can't find" it.
std::function<void(ProgramRun&)> arrivalOf(const Scenario& scenario) {
  if (scenario.arrivingLog.empty()) return {};
  return [&scenario](ProgramRun& run) {
    run.keyboard.duringPause([&scenario, &run](int) {
      const auto& events = run.console.events();
      for (auto event = events.rbegin(); event != events.rend(); ++event) {
        if (event->rfind("write ", 0) != 0) continue;
        if (*event == "write Can't find " + scenario.arrivingLog + "...") {
          modelDisk().putFile(scenario.arrivingLog, scenario.arrivingBytes,
                              ModelDisk::Writer::kAnotherProgram);
        }
        return;
      }
    });
  };
}

// What a run after a power loss may do, and the kinds of what it must not do.
enum class Finding {
  // The last finished document is in neither VESTIBAR.DOC nor VESTIBAR.SIK: a failure.
  kLostDocument,
  // A log is gone or changed: a failure.
  kChangedLog,
  // The run finished, but not with the document a clean run makes of the logs.
  kWrongDocument,
  // The run finished, but left files of its own beside the logs and the documents.
  kLeftFiles,
  // A refusal in a state that only the run and the power loss made, that names only an act of
  // the user (a copied or restored folder, a log copied in, another program, a file of the
  // user's).
  kBlamesTheUser,
  // A refusal that names both, the user's act first.
  kUserActFirst,
  // A refusal that names a cause the run itself gives (a power loss, a run that did not finish).
  kNamesThePowerLoss,
  // A refusal that names no cause.
  kNamesNoCause,
  // A refusal in a state that shows a file another program put into the folder.
  kAnotherProgramsFile,
  // A refusal that says nothing was changed, but changed the folder.
  kChangedDespiteItsWord,
  // The run ended otherwise than with status 0 or 1.
  kOtherEnd,
};

struct FindingWords {
  Finding finding;
  const char* words;
  bool fails;
};
constexpr FindingWords kFindings[] = {
    {Finding::kLostDocument, "lose the last finished document", true},
    {Finding::kChangedLog, "lose or change a log", true},
    {Finding::kWrongDocument, "finish with another document than a clean run's", true},
    {Finding::kLeftFiles, "finish and leave files of the run's own", true},
    {Finding::kBlamesTheUser, "refuse and blame only the user, where only the disk acted", true},
    {Finding::kUserActFirst, "refuse naming the user's act before the power loss", true},
    {Finding::kNamesThePowerLoss, "refuse naming the power loss or an unfinished run", false},
    {Finding::kNamesNoCause, "refuse naming no cause", true},
    {Finding::kAnotherProgramsFile, "refuse where another program's file shows", false},
    {Finding::kChangedDespiteItsWord, "refuse saying nothing was changed, and change", true},
    {Finding::kOtherEnd, "end with another status than 0 or 1", true},
};

// The words by which a refusal names a cause: the run's own (a power loss, a run that did not
// finish) or an act of the user's.
struct CauseWords {
  std::string_view words;
  bool usersAct;
};
constexpr CauseWords kCauses[] = {
    {"power loss", false},
    {"a run that did not finish?", false},
    {"copied", true},
    {"restored", true},
    {"another program", true},
    {"of your own", true},
    {"is yours", true},
    {"no mark of this program", true},
    {"logs stand beside", true},
    {"logs are gone", true},
};

// Where the message first names a cause of the kind; npos where it names none.
std::size_t firstCause(std::string_view message, bool usersAct) {
  std::size_t first = std::string_view::npos;
  for (const CauseWords& cause : kCauses) {
    if (cause.usersAct == usersAct) first = std::min(first, message.find(cause.words));
  }
  return first;
}

Finding judgeRefusal(std::string_view message, bool anotherProgram) {
  if (anotherProgram) return Finding::kAnotherProgramsFile;
  const std::size_t user = firstCause(message, true);
  const std::size_t own = firstCause(message, false);
  if (user == std::string_view::npos) {
    return own == std::string_view::npos ? Finding::kNamesNoCause : Finding::kNamesThePowerLoss;
  }
  if (own == std::string_view::npos) return Finding::kBlamesTheUser;
  return user < own ? Finding::kUserActFirst : Finding::kNamesThePowerLoss;
}

TEST(PowerLossRefusalTest, RefusalsAreJudgedByTheCausesTheyNameAndTheirOrder) {
  struct Case {
    const char* message;
    bool anotherProgram;
    Finding judged;
  };
  const Case cases[] = {
      {"A: is another file (a copied or restored folder?)", false, Finding::kBlamesTheUser},
      {"A: if it is a log of your own, move it", false, Finding::kBlamesTheUser},
      {"A: is no finished document (a run that did not finish?); if it is a file of your own",
       false, Finding::kNamesThePowerLoss},
      {"A: is not as the run left it (after a power loss, say), or a log copied in", false,
       Finding::kNamesThePowerLoss},
      {"A: is another file (a log copied in) or one after a power loss", false,
       Finding::kUserActFirst},
      {"A: cannot write: No space left on device", false, Finding::kNamesNoCause},
      {"A: is another file (a log copied in)", true, Finding::kAnotherProgramsFile},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(judgeRefusal(c.message, c.anotherProgram), c.judged) << c.message;
  }
}

// The last finished document of a state, which must stand whole in VESTIBAR.DOC or
// VESTIBAR.SIK, where there is one: the one before the recorded run, or the run's own once it
// has said "Ready.". A document that the run finished writing, whole under its name, may stand in
// its place: when a document counts as finished (its mark gone, or its header written) is the
// run's to say, and the run after may keep either.
struct LastFinished {
  std::set<std::string> documents;
  std::set<std::string> orWhole;

  bool keptIn(const DiskState& state) const {
    const auto kept = [&](std::string_view name) {
      const std::string bytes = bytesUnder(state, name);
      return documents.count(bytes) > 0 || orWhole.count(bytes) > 0;
    };
    return documents.empty() || kept(kDocument) || kept(kBackup);
  }
  // Tells them apart, for the states already checked.
  std::size_t hash() const {
    std::size_t hash = documents.size();
    for (const auto* set : {&documents, &orWhole}) {
      for (const std::string& document : *set) {
        hash = hash * 1000003 ^ std::hash<std::string>()(document);
      }
      hash = hash * 31 + 7;
    }
    return hash;
  }
};

// What the states of one recorded run are checked against.
struct Expectation {
  // Before the recorded run began.
  LastFinished lastFinished;
  // The document the recorded run finished, where it did.
  std::optional<std::string> finished;
  std::size_t changes = 0;
  // The model's clock once the recorded run was over: time goes on after the power comes back.
  std::uint64_t clock = 0;
};

LastFinished lastFinishedIn(const CrashState& state, const Expectation& expectation) {
  if (!expectation.finished) return expectation.lastFinished;
  if (state.point == expectation.changes) return {{*expectation.finished}, {}};
  LastFinished last = expectation.lastFinished;
  if (bytesUnder(state.disk, kDocument) == *expectation.finished) {
    last.orWhole.insert(*expectation.finished);
  }
  return last;
}

// How much of the states each power loss explores.
struct Reach {
  // How many states of the recorded run the first power loss explores at most, and of each run
  // after a power loss the second and the third; 0 for all.
  std::array<std::size_t, 3> statesOfEachRun;
  // Of the states explored after the first power loss, about how many have the runs after them
  // recorded to lose the power during them; 0 for all.
  std::size_t runsAfterTheFirst;
  // Of the states explored after the second, the share of them whose runs are recorded so.
  double shareAfterTheSecond;
};

// A share of the values, picked by the value alone.
bool picked(std::uint64_t value, double share) {
  return share >= 1 || static_cast<double>(value % 1000003) < share * 1000003;
}

double shareOf(std::size_t wanted, std::size_t all) {
  return wanted == 0 || all <= wanted ? 1.0
                                      : static_cast<double>(wanted) / static_cast<double>(all);
}

// CI explores a sample of the states, which takes seconds. VESTIBAR_POWER_LOSS=all explores every
// state after the first power loss, records the run after each of them and explores 50 states
// of each, then 20 of each run after one in 20 of those; some minutes.
Reach reachOfThisRun() {
  const char* wanted = std::getenv("VESTIBAR_POWER_LOSS");
  if (wanted != nullptr && std::string_view(wanted) == "all") return {{0, 50, 20}, 0, 0.05};
  return {{2500, 40, 30}, 25, 0.01};
}

class Explorer {
 public:
  explicit Explorer(const Scenario& scenario) : scenario_(scenario), reach_(reachOfThisRun()) {
    for (const auto& [name, bytes] : scenario.logs) logNames_.insert(name);
    if (!scenario.arrivingLog.empty()) arriving_ = scenario.arrivingLog;
  }

  // Explores the states that a power loss can leave during the recorded run, made from `start`,
  // and, for a sample of them, those that a power loss during the run after them leaves, and so
  // on. `level` counts the power losses before; `history` tells of the states they left, and
  // `weakerBefore` whether only a file system weaker than ext4's ordered mode leaves one of them.
  void explore(const DiskState& start, const Outcome& recorded, const Expectation& expectation,
               std::size_t level, const std::string& history, bool weakerBefore) {
    Level& seen = levels_[level];
    const auto none = [](const StateFingerprint&, std::size_t) { return false; };
    const std::size_t states = forEachCrashState(start, recorded.record, none, {}).distinct;
    seen.states += states;
    // Runs that share states take samples of their own.
    const std::uint64_t salt = ++seen.runs * 0x9E3779B97F4A7C15ULL;
    const std::size_t most = reach_.statesOfEachRun[level];
    const double share = shareOf(most, states);
    const std::size_t explored = most == 0 ? states : std::min(states, most);
    const double recordedShare =
        level == 0 ? shareOf(reach_.runsAfterTheFirst, explored) : reach_.shareAfterTheSecond;
    const auto visit = [&](const CrashState& state, bool onceReady) {
      const LastFinished lastFinished = lastFinishedIn(state, expectation);
      const auto key = std::make_pair(state.fingerprint, lastFinished.hash());
      if (!checked_.insert(key).second) return;
      ++(onceReady ? seen.againOnceReady : seen.explored);
      const std::string where = history + state.description;
      const bool weaker = weakerBefore || state.onlyOnWeakerFileSystems;
      const Outcome rerun =
          check(state.disk, where, level, weaker, lastFinished, expectation.clock);
      if (level + 1 >= levels_.size() || rerun.record.empty() ||
          !picked(state.fingerprint.second ^ salt, recordedShare)) {
        return;
      }
      Expectation next;
      next.lastFinished = lastFinished;
      if (rerun.status == kExitDone) next.finished = bytesUnder(rerun.after, kDocument);
      next.changes = rerun.record.size();
      next.clock = rerun.clock;
      explore(state.disk, rerun, next, level + 1,
              where + ";\n      then, in the run after that state, ", weaker);
    };
    forEachCrashState(
        start, recorded.record,
        [&](const StateFingerprint& fingerprint, std::size_t) {
          return picked(fingerprint.first ^ salt, share);
        },
        [&](const CrashState& state) { visit(state, false); });
    // Once a run has said "Ready.", its document is the last finished one: the states it leaves
    // then are checked against it, every one, however many earlier points leave them too.
    if (expectation.finished) {
      forEachCrashState(
          start, recorded.record,
          [&](const StateFingerprint&, std::size_t point) { return point == expectation.changes; },
          [&](const CrashState& state) { visit(state, true); }, Distinct::kAtEachPoint);
    }
  }

  std::size_t count(Finding finding) const {
    std::size_t times = 0;
    for (const Level& level : levels_) {
      const auto found = level.found.find(finding);
      if (found != level.found.end()) times += found->second;
    }
    return times;
  }
  std::size_t explored(std::size_t level) const { return levels_.at(level).explored; }

  std::string report() const {
    std::string text = std::string(scenario_.name) + ":\n";
    for (std::size_t level = 0; level < levels_.size(); ++level) {
      const Level& seen = levels_[level];
      text += "  power loss " + std::to_string(level + 1) + ", during " +
              std::to_string(seen.runs) + (seen.runs == 1 ? " run" : " runs") + " (" +
              std::to_string(seen.states) +
              " states, counted in each run): " + std::to_string(seen.explored) + " explored";
      if (seen.againOnceReady > 0) {
        text += ", " + std::to_string(seen.againOnceReady) +
                " again against the run's own document once it had said Ready.";
      }
      text += "; the run after finished in " + std::to_string(seen.finished) + " and refused in " +
              std::to_string(seen.refused) + "\n";
    }
    for (const FindingWords& kind : kFindings) {
      const std::size_t times = count(kind.finding);
      if (times == 0) continue;
      text += "  " + std::to_string(times) + " " + kind.words + " (";
      for (std::size_t level = 0; level < levels_.size(); ++level) {
        const auto found = levels_[level].found.find(kind.finding);
        text += (level == 0 ? "after power loss 1: " : ", " + std::to_string(level + 1) + ": ") +
                std::to_string(found == levels_[level].found.end() ? 0 : found->second);
      }
      const auto weaker = weaker_.find(kind.finding);
      if (weaker != weaker_.end()) {
        text += "; " + std::to_string(weaker->second) +
                " of them only where a file's size reached the disk ahead of its bytes";
      }
      text += "), of each kind one:\n";
      for (const auto& [words, example] : examples_.at(kind.finding)) {
        text += "    " + std::to_string(example.times) + (example.times == 1 ? " time" : " times") +
                ", for example " + (example.weaker ? "(only on a weaker file system) " : "") +
                example.text + "\n";
      }
    }
    return text;
  }

 private:
  // What the explorer saw after one power loss.
  struct Level {
    // The runs whose states it explored, and their states, counted once in each run.
    std::size_t runs = 0;
    std::size_t states = 0;
    // The states it checked, each once, and those it checked once more against a run's own
    // document once that run had said "Ready.".
    std::size_t explored = 0;
    std::size_t againOnceReady = 0;
    // What the runs after them did.
    std::size_t finished = 0;
    std::size_t refused = 0;
    std::map<Finding, std::size_t> found;
  };

  // One of the states that led to a finding, of those whose runs after said the same.
  struct Example {
    std::size_t times = 0;
    std::string text;
    bool weaker = false;
  };

  // Checks one state and the run after it, which it gives back.
  Outcome check(const DiskState& state, const std::string& where, std::size_t level, bool weaker,
                const LastFinished& lastFinished, std::uint64_t clock) {
    Level& seen = levels_[level];
    // One example of each kind of each finding (what it says up to its first ";"), of a state
    // that ext4 can leave where there is one.
    const auto note = [&](Finding finding, const std::string& what) {
      ++seen.found[finding];
      if (weaker) ++weaker_[finding];
      Example& example =
          examples_[finding][what.substr(0, std::min<std::size_t>(what.find(';'), 90))];
      ++example.times;
      if (!example.text.empty() && (weaker || !example.weaker)) return;
      example.text = what + "\n      where " + where + "\n      files then: " + sizesOf(state);
      example.weaker = weaker;
    };
    expectKept(state, state, lastFinished, "before the run after", note);
    Outcome rerun = runOn(state, clock);
    expectKept(state, rerun.after, lastFinished, "after the run after", note);
    std::string said = rerun.errors.empty() ? "(nothing said)" : rerun.errors;
    if (said.back() == '\n') said.pop_back();
    const std::string message = "the run after ended " + std::to_string(rerun.status) + ": " + said;
    if (rerun.status == kExitDone) {
      const std::string& clean = cleanDocumentOf(state);
      bool left = false;
      for (const auto& [name, birth] : rerun.after.names) {
        left = left || (name != kDocument && name != kBackup && logNames_.count(name) == 0 &&
                        name != arriving_);
      }
      if (bytesUnder(rerun.after, kDocument) != clean) {
        note(Finding::kWrongDocument, message + "; files after it: " + sizesOf(rerun.after));
      } else if (left) {
        note(Finding::kLeftFiles, message + "; files after it: " + sizesOf(rerun.after));
      } else {
        ++seen.finished;
      }
    } else if (rerun.status == kExitFailure) {
      ++seen.refused;
      bool anotherProgram = false;
      for (const auto& [birth, file] : state.files) {
        anotherProgram = anotherProgram || file.byAnotherProgram;
      }
      note(judgeRefusal(rerun.errors, anotherProgram), message);
      if (rerun.errors.find("othing was changed") != std::string::npos &&
          bytesOf(rerun.after) != bytesOf(state)) {
        note(Finding::kChangedDespiteItsWord,
             message + "; files after it: " + sizesOf(rerun.after));
      }
    } else {
      note(Finding::kOtherEnd, message);
    }
    return rerun;
  }

  // The logs are unchanged and the last finished document stands whole.
  template <typename Note>
  void expectKept(const DiskState& state, const DiskState& now, const LastFinished& lastFinished,
                  const std::string& when, const Note& note) {
    for (const auto& [name, bytes] : scenario_.logs) {
      if (bytesUnder(now, name) != bytes) note(Finding::kChangedLog, name + " changed " + when);
    }
    if (!arriving_.empty() && !bytesUnder(state, arriving_).empty() &&
        bytesUnder(now, arriving_) != bytesUnder(state, arriving_)) {
      note(Finding::kChangedLog, arriving_ + " changed " + when);
    }
    if (!lastFinished.keptIn(now)) {
      note(Finding::kLostDocument,
           "the last finished document is lost " + when + "; files then: " + sizesOf(now));
    }
  }

  // The document that a clean run makes of the logs that the state holds.
  const std::string& cleanDocumentOf(const DiskState& state) {
    Snapshot logs;
    for (const auto& [name, birth] : state.names) {
      const std::string& bytes = state.files.at(birth).bytes;
      if ((logNames_.count(name) > 0 || name == arriving_) && !bytes.empty()) logs[name] = bytes;
    }
    const auto known = cleanDocuments_.find(logs);
    if (known != cleanDocuments_.end()) return known->second;
    const Outcome clean = runOn(folderWith(logs), 0);
    return cleanDocuments_[logs] = clean.status == kExitDone
                                       ? bytesUnder(clean.after, kDocument)
                                       : "(a clean run fails: " + clean.errors + ")";
  }

  const Scenario& scenario_;
  const Reach reach_;
  std::set<std::string> logNames_;
  std::string arriving_;
  std::set<std::pair<StateFingerprint, std::size_t>> checked_;
  std::array<Level, 3> levels_;
  std::map<Finding, std::size_t> weaker_;
  std::map<Finding, std::map<std::string, Example>> examples_;
  std::map<Snapshot, std::string> cleanDocuments_;
};

class PowerLossTest : public ::testing::TestWithParam<Scenario> {};

// The states a power loss can leave at every point of a whole run, then during the run after a
// sample of them, then during the run after that: none loses the last finished document or a
// log. What else the runs after them do is counted and reported.
TEST_P(PowerLossTest, NoStateLosesTheLastFinishedDocumentAndEachRefusalIsReported) {
  const Scenario& scenario = GetParam();
  const DiskState start = startOf(scenario);
  const Outcome recorded = runOn(start, 0, arrivalOf(scenario));
  ASSERT_EQ(recorded.status, kExitDone) << recorded.errors;
  ASSERT_GE(recorded.record.size(), 10u);
  if (!scenario.arrivingLog.empty()) {
    ASSERT_EQ(recorded.errors.rfind("vestibar: " + scenario.arrivingLog + ": was put into", 0), 0u)
        << "the log arrived during the run: " << recorded.errors;
  }

  Expectation expectation;
  if (!scenario.previous.empty()) expectation.lastFinished.documents = {scenario.previous};
  expectation.finished = bytesUnder(recorded.after, kDocument);
  expectation.changes = recorded.record.size();
  expectation.clock = recorded.clock;
  Explorer explorer(scenario);
  explorer.explore(start, recorded, expectation, 0, "", false);

  std::cout << explorer.report() << std::flush;
  EXPECT_GT(explorer.explored(0), 0u);
  EXPECT_GT(explorer.explored(1), 0u) << "a power loss during the run after one";
  EXPECT_GT(explorer.explored(2), 0u) << "a third power loss";
  for (const FindingWords& kind : kFindings) {
    if (kind.fails) {
      EXPECT_EQ(explorer.count(kind.finding), 0u) << "states that " << kind.words;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scenarios, PowerLossTest, ::testing::ValuesIn(scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vestibar
