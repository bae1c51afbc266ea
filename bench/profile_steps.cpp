// Benchmark tool (never a test): where a whole run's wall time goes, step by step. Runs the
// program in-process in a folder of logs, as a first run (logs only) or a rerun (the finished
// document of the same logs stands there), with the file layer's change hook taking the time of
// every change: the time from one change to the next is that change's system call and the work
// that follows it. Prints, for each change in the order a run makes them, the median of its
// milliseconds over the rounds, then the sum.
//   bench_profile_steps FOLDER first|rerun ROUNDS
// FOLDER holds the logs; it is copied for each round, so it stays as it is.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/console/test_console.h"
#include "host/files/change_hook.h"
#include "run/program.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Mark {
  std::string what;
  Clock::time_point at;
};
std::vector<Mark> marks;
fs::path folderOfTheRun;

void takeTime(vestibar::Change change, const fs::path& path) {
  static const char* const kWords[] = {"create", "remove", "rename", "write", "sync"};
  const std::string name =
      fs::equivalent(path, folderOfTheRun) ? "the folder" : path.filename().string();
  marks.push_back({std::string(kWords[static_cast<int>(change)]) + " " + name, Clock::now()});
}

// One run in a fresh copy of the logs; gives each step's label and milliseconds.
std::vector<std::pair<std::string, double>> oneRun(const fs::path& logs, bool rerun) {
  const fs::path folder = fs::temp_directory_path() / "vestibar-profile";
  fs::remove_all(folder);
  fs::copy(logs, folder);
  // The logs alone: what a run of the benchmark left there goes.
  for (const char* name : {"VESTIBAR.DOC", "VESTIBAR.SIK", "VESTIBAR.TMP", "VESTIBAR.RUN"}) {
    fs::remove(folder / name);
  }
  if (fs::exists(folder / "VORNVM.LOG")) {
    fs::remove(folder / "KESTAL.LOG");
    fs::remove(folder / "VORN.LOG");
  }
  folderOfTheRun = folder;
  vestibar::TestConsole console;
  vestibar::TestKeyboard keyboard(&console);
  std::ostringstream errors;
  vestibar::Host host{folder, console, keyboard, errors};
  if (rerun && vestibar::runProgram("", host) != vestibar::kExitDone) {
    std::cerr << "the first run failed: " << errors.str();
    std::exit(1);
  }
  marks.clear();
  vestibar::setChangeHook(takeTime);
  marks.push_back({"start", Clock::now()});
  const int status = vestibar::runProgram("", host);
  marks.push_back({"end", Clock::now()});
  vestibar::setChangeHook(nullptr);
  if (status != vestibar::kExitDone) {
    std::cerr << "the run failed: " << errors.str();
    std::exit(1);
  }
  std::vector<std::pair<std::string, double>> steps;
  for (std::size_t i = 0; i + 1 < marks.size(); ++i) {
    const std::chrono::duration<double, std::milli> took = marks[i + 1].at - marks[i].at;
    steps.emplace_back(marks[i].what, took.count());
  }
  fs::remove_all(folder);
  return steps;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: bench_profile_steps FOLDER first|rerun ROUNDS\n";
    return 2;
  }
  const fs::path logs = argv[1];
  const bool rerun = std::string(argv[2]) == "rerun";
  const int rounds = std::max(1, std::atoi(argv[3]));
  std::vector<std::string> labels;
  std::vector<std::vector<double>> times;
  oneRun(logs, rerun);  // warm-up
  for (int round = 0; round < rounds; ++round) {
    const auto steps = oneRun(logs, rerun);
    if (labels.empty()) {
      for (const auto& step : steps) labels.push_back(step.first);
      times.resize(steps.size());
    }
    for (std::size_t i = 0; i < steps.size() && i < times.size(); ++i) {
      times[i].push_back(steps[i].second);
    }
  }
  double sum = 0;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const double ms = median(times[i]);
    sum += ms;
    std::printf("%3zu  %-26s %8.2f ms\n", i + 1, labels[i].c_str(), ms);
  }
  std::printf("     %-26s %8.2f ms\n", "sum of the medians", sum);
  return 0;
}
