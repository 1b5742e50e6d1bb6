// The lock file beside a file that is replaced by renaming, on Windows: a
// LockFileEx lock that another process or thread waits for.
#include "platform/file_lock.h"

#include "platform/win32/windows_api.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/win32/child_role.h"
#include "platform/testing/win32/file_setup.h"
#include "platform/win32/lock_region.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/utf16.h"
#include "tests/scratch_dir.h"

namespace kx::platform {
namespace {

using kx::testing::ScratchDir;
using kx::testing::WriteFileText;

// True when a lock of another handle on the lock file of `path` is refused now.
bool LockedByAnother(const std::string& path) {
  win32::UniqueHandle file(
      ::CreateFileW(Utf8ToUtf16(FileLock::LockPathFor(path)).c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  return file.valid() && !win32::LockFileRegion(file.get(), false) &&
         ::GetLastError() == ERROR_LOCK_VIOLATION;
}

// Adds one to the number in the file at `path` with a plain read and write,
// which loses counts unless the callers take turns.
bool Bump(const std::string& path) {
  int count = 0;
  {
    std::ifstream in(path);
    in >> count;
  }
  ::SwitchToThread();  // another process or thread gets every chance to interleave
  std::ofstream out(path, std::ios::trunc);
  out << count + 1;
  return static_cast<bool>(out);
}

int ReadCount(const std::string& path) {
  int count = 0;
  std::ifstream(path) >> count;
  return count;
}

constexpr int kRounds = 200;

int CountUnderTheLock(const std::string& path) {
  for (int i = 0; i < kRounds; ++i) {
    FileLock lock;
    if (lock.Acquire(path) != FileLockStatus::kLocked || !Bump(path)) return 1;
  }
  return 0;
}

const testing::ChildRole kCounter("counter", [] { return CountUnderTheLock("count"); });

TEST(FileLockWindowsTest, HeldUntilReleasedAndMovedWithItsObject) {
  ScratchDir dir;
  const std::string file = dir.path() + "\\board.ini";
  FileLock lock;
  ASSERT_EQ(lock.Acquire(file), FileLockStatus::kLocked);
  EXPECT_TRUE(std::filesystem::is_regular_file(file + ".lock"));
  EXPECT_FALSE(std::filesystem::exists(file)) << "the locked file itself is not made";
  EXPECT_TRUE(LockedByAnother(file));
  FileLock moved = std::move(lock);
  EXPECT_FALSE(lock.held());
  EXPECT_TRUE(LockedByAnother(file));
  moved.Release();
  EXPECT_FALSE(LockedByAnother(file));
  ASSERT_EQ(moved.Acquire(file), FileLockStatus::kLocked) << "the lock file is used again";
}

TEST(FileLockWindowsTest, RefusesALockFileItCannotTrust) {
  ScratchDir dir;
  WriteFileText("other", "");
  std::filesystem::create_directory("folder.lock");
  std::filesystem::create_directory("target");
  std::filesystem::create_hard_link("other", "twice.lock");
  const testing::SymbolicLink linkMade(dir.path() + "\\target", "link.lock", true);
  const bool link = linkMade.made();
  struct Case {
    const char* file;
    FileLockStatus status;
  };
  std::vector<Case> cases = {
      {"folder", FileLockStatus::kNotRegular},
      {"twice", FileLockStatus::kNotRegular},
      {"no-such-folder\\board.ini", FileLockStatus::kCannotOpen},
  };
  if (link) cases.push_back({"link", FileLockStatus::kSymbolicLink});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    FileLock lock;
    EXPECT_EQ(lock.Acquire(c.file), c.status);
    EXPECT_FALSE(lock.held());
  }
}

TEST(FileLockWindowsTest, ProcessesAndThreadsTakeTurns) {
  ScratchDir dir;
  WriteFileText("count", "0");
  auto first = testing::RoleChild::Start("counter");
  auto second = testing::RoleChild::Start("counter");
  ASSERT_TRUE(first && second);
  std::vector<std::thread> threads;
  std::vector<int> results(2, -1);
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&, i] { results[i] = CountUnderTheLock("count"); });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(first->Wait(), 0);
  EXPECT_EQ(second->Wait(), 0);
  EXPECT_EQ(results, (std::vector<int>{0, 0}));
  EXPECT_EQ(ReadCount("count"), 4 * kRounds);
}

}  // namespace
}  // namespace kx::platform
