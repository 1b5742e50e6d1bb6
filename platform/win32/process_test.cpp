#include "platform/process.h"

#include "platform/win32/windows_api.h"

#include <gtest/gtest.h>

#include "platform/testing/win32/child_role.h"

namespace kx::platform {
namespace {

const testing::ChildRole kEnded("ended-at-once", [] { return 3; });

// Windows ignores the two low bits of an id when it opens a process, so
// the ids next to ours would open this very process.
TEST(ProcessWindowsTest, OnlyTheIdItselfNamesAProcess) {
  const ProcessId self = CurrentProcessId();
  EXPECT_TRUE(IsProcessAlive(self));
  for (ProcessId nearby = (self & ~ProcessId{3}); nearby < (self & ~ProcessId{3}) + 4; ++nearby) {
    if (nearby == self) continue;
    // Another process may have that id, but then it is not this one.
    const HANDLE opened =
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(nearby));
    const bool another = opened != nullptr && ::GetProcessId(opened) == static_cast<DWORD>(nearby);
    if (opened != nullptr) ::CloseHandle(opened);
    if (!another) {
      EXPECT_FALSE(IsProcessAlive(nearby)) << nearby;
    }
  }
  for (ProcessId none : {ProcessId{0}, ProcessId{-4}, ProcessId{0x100000000LL}}) {
    EXPECT_FALSE(IsProcessAlive(none)) << none;
  }
}

// A process that has ended is not alive, although its process object lives
// on while anyone (here: the test) holds a handle to it.
TEST(ProcessWindowsTest, AnEndedProcessIsNotAlive) {
  auto child = testing::RoleChild::Start("ended-at-once");
  ASSERT_TRUE(child);
  EXPECT_EQ(child->Wait(), 3);
  EXPECT_FALSE(IsProcessAlive(child->pid()));
}

}  // namespace
}  // namespace kx::platform
