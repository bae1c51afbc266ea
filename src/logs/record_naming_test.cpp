/*
 * Checks the log and record names of a plain log, a copy and merges against literal texts in one
 * table.
 */
#include "logs/record_naming.h"

#include <gtest/gtest.h>

namespace vestibar {
namespace {

TEST(RecordNamingTest, NamesTheUsersLogAndItsOwnRecordNumber) {
  struct Case {
    const char* name;
    RecordNaming naming;
    std::size_t record;
    const char* log;
    const char* place;
  };
  // Two cases share this merge, so that records 30 and 31 test both sides of the comparison with
  // the first count.
  const RecordNaming merged = RecordNaming::mergeOf("VORNIN.LOG", 30, "VORNOUT.LOG", "VORN.LOG");
  // In the last case a first count of 0 sends even record 1 to the second log, its number
  // unchanged.
  const std::vector<Case> cases = {
      {"a log read itself", RecordNaming("VORN.LOG"), 3, "VORN.LOG", "VORN.LOG, record 3"},
      {"a working copy", RecordNaming::copyOf("VORNVM.LOG", "KESTAL.LOG"), 7,
       "VORNVM.LOG (KESTAL.LOG)", "VORNVM.LOG, record 7 (KESTAL.LOG)"},
      {"the last record of the first merged log", merged, 30,
       "VORNIN.LOG and VORNOUT.LOG (VORN.LOG)", "VORNIN.LOG, record 30 (VORN.LOG, record 30)"},
      {"the first record of the second merged log", merged, 31,
       "VORNIN.LOG and VORNOUT.LOG (VORN.LOG)", "VORNOUT.LOG, record 1 (VORN.LOG, record 31)"},
      {"a merge whose first log gave nothing",
       RecordNaming::mergeOf("VORNIN.LOG", 0, "VORNOUT.LOG", "VORN.LOG"), 1,
       "VORNIN.LOG and VORNOUT.LOG (VORN.LOG)", "VORNOUT.LOG, record 1 (VORN.LOG, record 1)"},
  };
  for (const Case& c : cases) {
    // Names the case in a failure, since all cases share these two expectations.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.naming.log(), c.log);
    EXPECT_EQ(c.naming.record(c.record), c.place);
  }
}

}  // namespace
}  // namespace vestibar
