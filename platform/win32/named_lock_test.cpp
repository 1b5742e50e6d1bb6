// The named lock on Windows: a locked file whose access list keeps other
// users from opening it, naming its holder's process.
#include "platform/named_lock.h"

#include "platform/win32/windows_api.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/testing/win32/child_role.h"
#include "platform/testing/win32/file_setup.h"
#include "platform/win32/access_control.h"
#include "platform/win32/lock_region.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/utf16.h"
#include "tests/scratch_dir.h"

namespace kx::platform {
namespace {

using testing::ReadFileText;
using testing::WriteFileText;

// The parent puts its own process id in this variable for the child, which compares it with the
// holder it is refused by.
constexpr const char* kParentVariable = "KX_TEST_PARENT_PID";

// A scratch folder with a lock folder "locks" in it.
class NamedLockWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = dir.path() + "\\locks";
    // create_directory returns false when the folder already exists, so a leftover "locks" folder
    // fails the test here.
    ASSERT_TRUE(std::filesystem::create_directory(folder));
  }
  NamedLock Lock(const std::string& name = "board-KX58-0001.lock") {
    // Any rule other than kSystem judges the file's access list against the running user, so files
    // this test makes for itself pass the checks.
    return NamedLock(folder, name, LockFolderRule::kAsFound);
  }
  std::string LockPath(const std::string& name = "board-KX58-0001.lock") const {
    return folder + "\\" + name;
  }

  testing::ScratchDir dir;
  std::string folder;
};

int RefusedChildRole() {
  // This runs in the child process; the path is built from its current folder, so it finds the
  // parent's lock only when the child starts in the parent's scratch folder.
  NamedLock mine(std::filesystem::current_path().string() + "\\locks", "kx58-DERadori.lock",
                 LockFolderRule::kAsFound);
  const LockAttempt attempt = mine.TryAcquire();
  const std::string parent = EnvironmentVariable(kParentVariable).value_or("");
  // The child exits with 0 only when it is refused as kHeld and the holder it reads is the parent;
  // a missing variable gives "", which no id matches.
  return attempt.status == LockStatus::kHeld && attempt.holder &&
                 std::to_string(*attempt.holder) == parent
             ? 0
             : 1;
}

// Registered under the name that Start uses in the test below to run this function in a child.
const testing::ChildRole kRefusedChild("refused-child", RefusedChildRole);

TEST_F(NamedLockWindowsTest, HolderIsAloneAndNoOtherUserMayOpenItsFile) {
  {
    NamedLock first = Lock();
    ASSERT_EQ(first.TryAcquire().status, LockStatus::kAcquired);
    // TryAcquire empties the file before writing, so the text is exactly the id and its line end.
    EXPECT_EQ(ReadFileText(LockPath()), std::to_string(::GetCurrentProcessId()) + "\n");
    // The file's access list names no one but its owner and the system's own.
    win32::UniqueHandle file(::CreateFileW(Utf8ToUtf16(LockPath()).c_str(), READ_CONTROL,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file.valid());
    EXPECT_EQ(
        win32::CheckAccess(file.get(), win32::Trust::kRunningUser, win32::Exposure::kAny).problem,
        win32::AccessProblem::kNone)
        << testing::AccessListOf(LockPath()).value_or("?");
    // LockFileEx locks belong to the handle: a second object of this process
    // is refused as another process would be.
    NamedLock second = Lock();
    // The second object opens its own handle, so LockFileEx fails with ERROR_LOCK_VIOLATION; its
    // reading of the id from offset 0 still works because the lock covers one byte at 2^62.
    const LockAttempt refused = second.TryAcquire();
    EXPECT_EQ(refused.status, LockStatus::kHeld);
    EXPECT_EQ(refused.holder, static_cast<ProcessId>(::GetCurrentProcessId()));
    EXPECT_EQ(second.HolderPid(), static_cast<ProcessId>(::GetCurrentProcessId()));
    NamedLock other = Lock("board-KX58-0002.lock");
    // A lock on another name is a separate file and lock, so it is not held by the first.
    EXPECT_EQ(other.TryAcquire().status, LockStatus::kAcquired);
  }
  EXPECT_TRUE(std::filesystem::exists(LockPath())) << "kept after release: removing it would race";
  NamedLock again = Lock();
  EXPECT_EQ(again.TryAcquire().status, LockStatus::kAcquired);  // released with its holder
}

TEST_F(NamedLockWindowsTest, ChildProcessIsRefusedWhileTheParentHolds) {
  NamedLock lock = Lock("kx58-DERadori.lock");
  ASSERT_EQ(lock.TryAcquire().status, LockStatus::kAcquired);
  auto child = testing::RoleChild::Start(
      "refused-child", {{kParentVariable, std::to_string(::GetCurrentProcessId())}});
  ASSERT_TRUE(child);
  // Exit code 0 means the child was refused and named this process as the holder.
  EXPECT_EQ(child->Wait(), 0);
}

// Whatever stands where the lock file goes and is not a file of our own is
// refused before anything is written to it.
TEST_F(NamedLockWindowsTest, UntrustedLockFilesAreRefusedAndLeftAlone) {
  // The hard-link case points the lock name at this file, so its text staying unchanged shows
  // nothing was written through the second name.
  const std::string victim = dir.path() + "\\victim";
  std::filesystem::create_directory(dir.path() + "\\target");
  std::vector<std::unique_ptr<testing::SymbolicLink>> links;  // gone before the folder
  struct Case {
    const char* what;
    std::function<bool(const std::string& lockPath)> arrange;
    LockFileProblem problem;
  };
  // Each arrange puts something at the lock path and returns false when the system cannot make it;
  // that case is then skipped, not failed.
  const Case cases[] = {
      {"a second name of another file",
       [&](const std::string& p) {
         std::error_code error;
         std::filesystem::create_hard_link(victim, p, error);
         return !error;
       },
       LockFileProblem::kSeveralLinks},
      {"a folder", [](const std::string& p) { return std::filesystem::create_directory(p); },
       LockFileProblem::kNotRegular},
      {"a file that everyone may read (and so hold)",
       [](const std::string& p) {
         // Besides the system and the owner, this access list lets another group read the file,
         // which the access check reports as open to others.
         return testing::MakeFileWithAccess(p, "D:P(A;;FA;;;SY)(A;;FA;;;ME)(A;;FR;;;WD)", "4242\n");
       },
       LockFileProblem::kOpenToOthers},
      {"a link to a folder",
       [&](const std::string& p) {
         // The link's reparse attribute is seen by GetFileAttributesW before any open, so
         // TryAcquire refuses it without calling CreateFileW.
         links.push_back(std::make_unique<testing::SymbolicLink>(dir.path() + "\\target", p, true));
         return links.back()->made();
       },
       LockFileProblem::kLink},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileText(victim, "the victim's own text\n");
    // Each case gets its own name (case0.lock, case1.lock, ...), so what one case leaves behind
    // cannot change the next.
    const std::string name = "case" + std::to_string(n++) + ".lock";
    if (!c.arrange(LockPath(name))) {
      std::printf("[ SKIPPED  ] case '%s': this system cannot make it\n", c.what);
      continue;
    }
    // Only a regular file has text to compare afterwards; for the folder and the link the
    // comparison is skipped.
    const bool isFile = std::filesystem::is_regular_file(LockPath(name));
    const std::string before = isFile ? ReadFileText(LockPath(name)) : "";
    NamedLock lock = Lock(name);
    const LockAttempt attempt = lock.TryAcquire();
    EXPECT_EQ(attempt.status, LockStatus::kFileRefused);
    EXPECT_EQ(attempt.fileProblem, c.problem);
    EXPECT_FALSE(lock.held());
    EXPECT_NE(DescribeLockAttempt(attempt, lock).find(LockPath(name)), std::string::npos)
        << DescribeLockAttempt(attempt, lock);
    EXPECT_EQ(ReadFileText(victim), "the victim's own text\n");
    if (isFile) {
      EXPECT_EQ(ReadFileText(LockPath(name)), before);
    }
  }
}

int ExitAtOnce() { return 0; }
const testing::ChildRole kEnded("ended", ExitAtOnce);

// A refused process says who holds the lock only when the file names a live
// process, and it never changes the holder's file.
TEST_F(NamedLockWindowsTest, RefusedProcessNamesOnlyALiveHolder) {
  auto ended = testing::RoleChild::Start("ended");
  ASSERT_TRUE(ended);
  ASSERT_EQ(ended->Wait(), 0);  // its process object lives on in `ended`, ended
  // While `ended` keeps its handle, this id stays with the ended process, so it surely names a
  // process that is not alive.
  const std::string dead = std::to_string(ended->pid());
  const std::string self = std::to_string(::GetCurrentProcessId());
  struct Case {
    const char* what;
    std::string text;
    std::optional<ProcessId> holder;
  };
  // Traced through LiveHolderIn: text without "\n" passes because the digits end at the end of the
  // read; "x" stops the digits at a character other than "\n"; "0" fails the id > 0 test; the 20
  // digits pass 0xFFFFFFFF while still being read; "" reads 0 bytes.
  const Case cases[] = {
      {"a live process", self + "\n", ::GetCurrentProcessId()},
      {"a live process without the line end", self, ::GetCurrentProcessId()},
      {"a process that has ended", dead + "\n", std::nullopt},
      {"nothing yet (the holder has not written)", "", std::nullopt},
      {"not a number", "abc\n", std::nullopt},
      {"a number with more after it", self + "x\n", std::nullopt},
      {"zero", "0\n", std::nullopt},
      {"too large for a process id", "99999999999999999999\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A holder that locks the file the way NamedLock does, with the text given.
    win32::PrivateSecurity onlyMe(win32::Trust::kRunningUser, false, false);
    // CREATE_ALWAYS empties the file on each pass, so it holds only this case's text; the lock
    // ends when `holder` closes at the end of the pass.
    win32::UniqueHandle holder(::CreateFileW(
        Utf8ToUtf16(LockPath()).c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, onlyMe.attributes(), CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(holder.valid());
    // The lock is taken before the write, as TryAcquire does; the write at offset 0 is not
    // blocked, because the locked byte lies far past it.
    ASSERT_TRUE(win32::LockFileRegion(holder.get(), false));
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(holder.get(), c.text.data(), static_cast<DWORD>(c.text.size()),
                            &written, nullptr));

    NamedLock lock = Lock();
    const LockAttempt attempt = lock.TryAcquire();
    EXPECT_EQ(attempt.status, LockStatus::kHeld);
    EXPECT_EQ(attempt.holder, c.holder);
    EXPECT_EQ(lock.HolderPid(), c.holder);
    const std::string said = DescribeLockAttempt(attempt, lock);
    // However the text reads, the message must never give the id of the ended process as the
    // holder.
    EXPECT_EQ(said.find("process " + dead), std::string::npos) << said;
    EXPECT_EQ(ReadFileText(LockPath()), c.text) << "a refused process never truncates";
  }
}

// The system-wide folder's rule, in a folder of the test's: made for the
// administrators, its lock files for them alone.
TEST_F(NamedLockWindowsTest, SystemRuleLocksWhereOnlyAdministratorsMayWrite) {
  // The test makes a folder where only administrators may write, which it cannot do without
  // administrator rights.
  if (!win32::RunningAsAdministrator()) GTEST_SKIP() << "only an administrator may make it";
  NamedLock lock(dir.path() + "\\lock\\kxupdate", "board-KX58-0001.lock", LockFolderRule::kSystem);
  ASSERT_EQ(lock.TryAcquire().status, LockStatus::kAcquired);
  EXPECT_FALSE(testing::OthersMayWrite(dir.path() + "\\lock\\kxupdate"));
  NamedLock second(dir.path() + "\\lock\\kxupdate", "board-KX58-0001.lock",
                   LockFolderRule::kSystem);
  // The second object gets its own handle, so it is refused while the first object holds the lock.
  EXPECT_EQ(second.TryAcquire().status, LockStatus::kHeld);
}

}  // namespace
}  // namespace kx::platform
