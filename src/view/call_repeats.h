#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "view/document_layout.h"

namespace vestibar {

// Several documents read together are one archive: VESTIBAR.DOC and its backup VESTIBAR.SIK, or
// the documents of years, hold many of the same calls. A call counts as often as the document that
// holds it most often holds it: each call that an earlier document held as often is a repeat,
// left out of what the view counts, lists and exports, and two calls of the same minute with the
// same fields in one document stay two.
//
// A call is known by a 64-bit hash of its fields as the document shows them (call_fields.h: date,
// start, duration, remote station, status, file names and their cut mark), so that a document's
// record lines, an older document's other columns and its UTF-8 copy know the same call. The table
// keeps 16 bytes for each distinct call, in slots of which at least a quarter stay free: some 21 to
// 43 bytes a call (half as much again for a moment while it grows), the calls themselves never. Two
// distinct calls share a hash with a chance of about n * n / 2^65 among n calls (1 in 30
// million for a million calls).
class CallRepeats {
 public:
  // A document begins: its copies are counted from none.
  void beginDocument();
  // Whether the call is a copy more than every document before this one held, and so shown and
  // counted; false for a repeat.
  bool isNew(const CallEntry& call);
  // How many repeats were left out so far.
  std::size_t repeats() const { return repeats_; }

  // The hash that knows a call.
  static std::uint64_t keyOf(const CallEntry& call);

 private:
  struct Slot {
    std::uint64_t key = 0;   // 0: a free slot
    std::uint32_t kept = 0;  // the copies shown: the most that one document held so far
    std::uint32_t seen = 0;  // the copies that the document being read holds so far
  };

  Slot& slotOf(std::uint64_t key);
  void grow();

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  std::size_t repeats_ = 0;
};

}  // namespace vestibar
