// The calls of system_file.h on a POSIX system give what the table of system_file_cases.h says,
// as the model disk of the power-loss tests does.

#include <gtest/gtest.h>

#include "host/files/system_file_cases.h"
#include "host/files/test_folder.h"

namespace vestibar {
namespace {

TEST(SystemFileCasesTest, CallsGiveAndFailAsTheModelDiskDoes) {
  for (const testing::SystemFileCase& c : testing::systemFileCases()) {
    const testing::TempFolder folder;
    EXPECT_EQ(c.run(folder.path()), c.seen) << c.name;
  }
}

}  // namespace
}  // namespace vestibar
