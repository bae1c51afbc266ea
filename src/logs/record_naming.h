#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace vestibar {

// How failure reports name a log and its records: by the file the user has. A version-3 run reads
// working copies made from the user's logs; their failures name the user's log and its own record
// number, with the working copy in brackets after them, for example
// "VORNOUT.LOG, record 1 (VORN.LOG, record 31)".
class RecordNaming {
 public:
  // A log read as it stands: "VORN.LOG", "VORN.LOG, record 3".
  RecordNaming(std::string_view logName) : first_(logName) {}    // NOLINT: a plain name converts
  RecordNaming(const char* logName) : first_(logName) {}         // NOLINT
  RecordNaming(const std::string& logName) : first_(logName) {}  // NOLINT

  // A copy of `userLog` read under the name `copyName`.
  static RecordNaming copyOf(std::string_view userLog, std::string_view copyName);
  // A log read under the name `mergedName` that holds the first `firstCount` records from
  // `first`, then those from `second`.
  static RecordNaming mergeOf(std::string_view first, std::size_t firstCount,
                              std::string_view second, std::string_view mergedName);

  // The log, for a failure of its header.
  std::string log() const;
  // The record with this 1-based number of the log that is read.
  std::string record(std::size_t number) const;

 private:
  std::string first_;
  std::string second_;
  std::size_t firstCount_ = std::numeric_limits<std::size_t>::max();
  std::string readName_;  // empty when the user's log is read itself
};

}  // namespace vestibar
