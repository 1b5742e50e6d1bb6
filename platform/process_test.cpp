#include "platform/process.h"

#include <gtest/gtest.h>

#include <limits>

namespace kx::platform {
namespace {

// The running process is alive; ids no process can have are not, whatever
// the system's own type would make of them.
TEST(ProcessTest, ThisProcessLivesAndImpossibleIdsDoNot) {
  EXPECT_GT(CurrentProcessId(), 0);
  EXPECT_TRUE(IsProcessAlive(CurrentProcessId()));
  for (ProcessId id :
       {ProcessId{0}, ProcessId{-1}, std::numeric_limits<ProcessId>::min(),
        std::numeric_limits<ProcessId>::max(), (ProcessId{1} << 32) + CurrentProcessId()}) {
    EXPECT_FALSE(IsProcessAlive(id)) << id;
  }
}

}  // namespace
}  // namespace kx::platform
