/*
 * Tests OpenLockFolder, DescribeFolderProblem and UserLockFolder by making folders in a scratch
 * directory, opening them under each LockFolderRule and comparing the reported FolderProblem and
 * what lstat sees before and after. Cases that need root or a second user (testing::Nobody) are
 * skipped when neither is at hand. The umask is cleared around folder creation, so the modes
 * checked are the ones the calls under test set.
 */
#include "platform/lock_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "platform/testing/posix/other_user.h"
#include "tests/scratch_dir.h"

namespace kx::platform {
namespace {

// What lstat reported for a path; the defaults stand for nothing there.
struct Seen {
  bool exists = false;
  mode_t mode = 0;
  uid_t owner = 0;
};

// lstat reports a symbolic link itself rather than its target; 07777 keeps the setuid, setgid and
// sticky bits with the permissions but drops the file type, so a /tmp-like folder reads 01777.
Seen Look(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return {};
  return {true, st.st_mode & 07777, st.st_uid};
}

// Opens and closes; the problem found.
FolderProblem ProblemOf(const std::string& path, LockFolderRule rule) {
  OpenedFolder folder = OpenLockFolder(path, rule);
  // A handle is expected exactly when no problem was found.
  EXPECT_EQ(folder.handle != kNoHandle, folder.problem == FolderProblem::kNone);
  CloseLockFolder(folder);
  return folder.problem;
}

TEST(LockFolderTest, SystemFolderAndItsParentAreMadeByRootOnly) {
  testing::ScratchDir dir;
  const auto nobody = testing::Nobody();
  if (!nobody) GTEST_SKIP() << testing::WhyNoOtherUser();
  // Lets the other user search the scratch folder, so their open gets as far as finding the folder
  // missing.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const mode_t umaskBefore = ::umask(0);

  // Another user finds it missing and makes nothing.
  const std::string theirs = dir.path() + "/lock-of-nobody/kxupdate";
  // RunAs gives back the child's int, so the lambda turns the expected outcome into 0.
  EXPECT_EQ(testing::RunAs(*nobody,
                           [&] {
                             return ProblemOf(theirs, LockFolderRule::kSystem) ==
                                            FolderProblem::kMissing
                                        ? 0
                                        : 1;
                           }),
            0);
  // Not even the missing parent is made for the other user.
  EXPECT_FALSE(Look(dir.path() + "/lock-of-nobody").exists);

  const std::string folder = dir.path() + "/lock/kxupdate";
  EXPECT_EQ(ProblemOf(folder, LockFolderRule::kSystem), FolderProblem::kNone);
  // Both the made parent and the folder itself must be 0755 and owned by uid 0.
  for (const std::string& made : {dir.path() + "/lock", folder}) {
    const Seen seen = Look(made);
    EXPECT_TRUE(seen.exists) << made;
    EXPECT_EQ(seen.mode, 0755u) << made;
    EXPECT_EQ(seen.owner, 0u) << made;
  }
  ::umask(umaskBefore);
  // Opening again, with the umask restored, accepts the existing folder.
  EXPECT_EQ(ProblemOf(folder, LockFolderRule::kSystem), FolderProblem::kNone);  // found as made
}

TEST(LockFolderTest, PrivateFolderIsMadeForTheUserAlone) {
  testing::ScratchDir dir;
  const mode_t umaskBefore = ::umask(0);
  // Follows the same kx58-<euid> naming as the fallback in the UserLockFolder test.
  const std::string folder = dir.path() + "/kx58-" + std::to_string(::geteuid());
  EXPECT_EQ(ProblemOf(folder, LockFolderRule::kPrivate), FolderProblem::kNone);
  ::umask(umaskBefore);
  const Seen seen = Look(folder);
  EXPECT_EQ(seen.mode, 0700u);
  EXPECT_EQ(seen.owner, ::geteuid());
}

// A folder someone else could redirect, replace or fill is refused, with
// the one check that failed, and left as it is.
TEST(LockFolderTest, FoldersOthersCouldChangeAreRefused) {
  testing::ScratchDir dir;
  const auto nobody = testing::Nobody();
  const bool root = ::geteuid() == 0;
  struct Case {
    const char* what;
    LockFolderRule rule;
    std::function<void(const std::string& path)> arrange;
    FolderProblem problem;
    // Set for cases that chown to another user or expect a folder owned by root.
    bool needsRoot = false;  // a folder of root's, or another user's
  };
  // mkdir then chmod, because mkdir's mode is masked by the umask and may not set the sticky bit
  // that 01777 needs.
  auto folder = [](mode_t mode) {
    return [mode](const std::string& p) {
      ASSERT_EQ(::mkdir(p.c_str(), 0700), 0);
      ASSERT_EQ(::chmod(p.c_str(), mode), 0);
    };
  };
  auto nobodys = [&](const std::string& p) {
    ASSERT_EQ(::mkdir(p.c_str(), 0755), 0);
    ASSERT_EQ(::chown(p.c_str(), nobody->uid, nobody->gid), 0);
  };
  // The target is itself an acceptable 0755 folder, so only the link can be the reason for kLink.
  auto linkToGood = [&](const std::string& p) {
    const std::string good = p + "-target";
    ASSERT_EQ(::mkdir(good.c_str(), 0755), 0);
    ASSERT_EQ(::symlink(good.c_str(), p.c_str()), 0);
  };
  auto file = [](const std::string& p) { testing::WriteFileText(p, ""); };
  // kAsFound accepts even an 01777 folder but never makes a missing one, which gives kCannotOpen.
  const Case cases[] = {
      {"system: as it must be", LockFolderRule::kSystem, folder(0755), FolderProblem::kNone, true},
      {"system: no access for others at all", LockFolderRule::kSystem, folder(0700),
       FolderProblem::kNone, true},
      {"system: a link to a good folder", LockFolderRule::kSystem, linkToGood, FolderProblem::kLink,
       true},
      {"system: a file", LockFolderRule::kSystem, file, FolderProblem::kNotFolder, true},
      {"system: group may write", LockFolderRule::kSystem, folder(0775),
       FolderProblem::kOpenToOthers, true},
      {"system: others may write", LockFolderRule::kSystem, folder(0757),
       FolderProblem::kOpenToOthers, true},
      {"system: like /tmp", LockFolderRule::kSystem, folder(01777), FolderProblem::kOpenToOthers,
       true},
      {"system: another user's", LockFolderRule::kSystem, nobodys, FolderProblem::kWrongOwner,
       true},
      {"private: as it must be", LockFolderRule::kPrivate, folder(0700), FolderProblem::kNone},
      {"private: a link to a good folder", LockFolderRule::kPrivate, linkToGood,
       FolderProblem::kLink},
      {"private: a file", LockFolderRule::kPrivate, file, FolderProblem::kNotFolder},
      {"private: others may write", LockFolderRule::kPrivate, folder(0703),
       FolderProblem::kOpenToOthers},
      {"private: another user's", LockFolderRule::kPrivate, nobodys, FolderProblem::kWrongOwner,
       true},
      {"as found: open to all", LockFolderRule::kAsFound, folder(01777), FolderProblem::kNone},
      {"as found: missing is not made", LockFolderRule::kAsFound, [](const std::string&) {},
       FolderProblem::kCannotOpen},
  };
  // Only cases that run take a number, so every path is distinct.
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && (!root || !nobody)) {
      // Printing instead of GTEST_SKIP lets the remaining cases run.
      std::printf("[ SKIPPED  ] case '%s': %s\n", c.what, testing::WhyNoOtherUser().c_str());
      continue;
    }
    const std::string path = dir.path() + "/case" + std::to_string(n++);
    c.arrange(path);
    // A refused folder must be left as it was; existence and mode are compared, not the owner.
    const Seen before = Look(path);
    OpenedFolder opened = OpenLockFolder(path, c.rule);
    CloseLockFolder(opened);
    EXPECT_EQ(opened.problem, c.problem);
    const Seen after = Look(path);
    EXPECT_EQ(after.exists, before.exists);
    EXPECT_EQ(after.mode, before.mode);
    if (c.problem != FolderProblem::kNone) {
      const std::string said = DescribeFolderProblem(opened, path, c.rule);
      // Every description of a problem must name the path.
      EXPECT_NE(said.find(path), std::string::npos) << said;
    }
  }
}

// UserLockFolder should give XDG_RUNTIME_DIR only when it is an absolute, existing, non-link
// folder of mode 0700; anything else gives /tmp/kx58-<euid>.
TEST(LockFolderTest, UserFolderIsTheRuntimeFolderOnlyWhenItIsTheUsersAlone) {
  testing::ScratchDir dir;
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // A copy, because setenv may overwrite the storage getenv returned.
  const std::string outer = saved ? saved : "";
  const std::string fallback = "/tmp/kx58-" + std::to_string(::geteuid());
  const std::string own = dir.path() + "/own";
  const std::string shared = dir.path() + "/shared";
  const std::string linked = dir.path() + "/linked";
  ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
  // chmod sets the exact mode whatever the umask is.
  ASSERT_EQ(::chmod(own.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(shared.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 0755), 0);
  // Points at the acceptable folder, yet it is expected to fall back, so the link itself is
  // refused.
  ASSERT_EQ(::symlink(own.c_str(), linked.c_str()), 0);
  struct Case {
    const char* what;
    std::optional<std::string> runtime;
    std::string folder;
  };
  const Case cases[] = {
      {"the user's own, mode 0700", own, own},
      {"readable by others", shared, fallback},
      {"a link to the user's own", linked, fallback},
      {"relative", std::string("own"), fallback},
      {"empty", std::string(), fallback},
      {"missing", dir.path() + "/missing", fallback},
      {"not set", std::nullopt, fallback},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.runtime) {
      ::setenv("XDG_RUNTIME_DIR", c.runtime->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
    EXPECT_EQ(UserLockFolder(), c.folder);
  }
  // Restores the variable as the test found it.
  if (saved) {
    ::setenv("XDG_RUNTIME_DIR", outer.c_str(), 1);
  } else {
    ::unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace
}  // namespace kx::platform
