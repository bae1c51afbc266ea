/*
 * Builds the names that failure reports give a log and its records, branching on which of the
 * parts set by the factories are non-empty.
 */
#include "logs/record_naming.h"

namespace vestibar {

RecordNaming RecordNaming::copyOf(std::string_view userLog, std::string_view copyName) {
  RecordNaming naming(userLog);
  naming.readName_ = copyName;
  return naming;
}

RecordNaming RecordNaming::mergeOf(std::string_view first, std::size_t firstCount,
                                   std::string_view second, std::string_view mergedName) {
  RecordNaming naming(first);
  naming.second_ = second;
  naming.firstCount_ = firstCount;
  naming.readName_ = mergedName;
  return naming;
}

std::string RecordNaming::log() const {
  std::string text = first_;
  if (!second_.empty()) text += " and " + second_;
  if (!readName_.empty()) text += " (" + readName_ + ")";
  return text;
}

std::string RecordNaming::record(std::size_t number) const {
  // With firstCount_ 30, number 30 stays in the first log and 31 becomes 31 - 30 = 1 in the
  // second.
  const bool fromSecond = !second_.empty() && number > firstCount_;
  std::string text = fromSecond ? second_ : first_;
  text += ", record " + std::to_string(fromSecond ? number - firstCount_ : number);
  if (!readName_.empty()) {
    text += " (" + readName_;
    // Only a merge shifts numbers, so a plain copy leaves this one out.
    if (!second_.empty()) text += ", record " + std::to_string(number);
    text += ")";
  }
  return text;
}

}  // namespace vestibar
