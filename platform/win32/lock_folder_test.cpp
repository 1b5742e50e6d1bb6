// Lock folders on Windows: owners and access lists where POSIX has uids and
// modes, reparse points where it has symbolic links.
#include "platform/lock_folder.h"

#include "platform/win32/windows_api.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/win32/file_setup.h"
#include "platform/win32/access_control.h"
#include "platform/win32/utf16.h"
#include "tests/scratch_dir.h"

namespace kx::platform {
namespace {

// Opens and closes; the problem found.
FolderProblem ProblemOf(const std::string& path, LockFolderRule rule) {
  // A handle must come back exactly when no problem is reported; it is closed so that the folder
  // can be opened again or removed.
  OpenedFolder folder = OpenLockFolder(path, rule);
  EXPECT_EQ(folder.handle != kNoHandle, folder.problem == FolderProblem::kNone);
  CloseLockFolder(folder);
  return folder.problem;
}

// A made folder must open again without a problem. For kSystem, a non-administrator is refused as
// kMissing, and not even the parent folder is made.
TEST(LockFolderWindowsTest, MadeFoldersLetNoOtherUserWrite) {
  testing::ScratchDir dir;
  const std::string own = dir.path() + "\\kxupdate-user";
  EXPECT_EQ(ProblemOf(own, LockFolderRule::kPrivate), FolderProblem::kNone);
  EXPECT_TRUE(std::filesystem::is_directory(own));
  EXPECT_FALSE(testing::OthersMayWrite(own)) << testing::AccessListOf(own).value_or("?");
  EXPECT_EQ(ProblemOf(own, LockFolderRule::kPrivate), FolderProblem::kNone);  // found as made

  // The path lies two levels down, so that an administrator's run also makes the missing parent
  // "lock".
  const std::string system = dir.path() + "\\lock\\kxupdate";
  if (!win32::RunningAsAdministrator()) {
    EXPECT_EQ(ProblemOf(system, LockFolderRule::kSystem), FolderProblem::kMissing);
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "\\lock"));
    return;
  }
  EXPECT_EQ(ProblemOf(system, LockFolderRule::kSystem), FolderProblem::kNone);
  EXPECT_TRUE(std::filesystem::is_directory(system));
  EXPECT_FALSE(testing::OthersMayWrite(system)) << testing::AccessListOf(system).value_or("?");
}

// A folder someone else could redirect, replace or fill is refused, with the
// one check that failed.
TEST(LockFolderWindowsTest, FoldersOthersCouldChangeAreRefused) {
  testing::ScratchDir dir;
  std::filesystem::create_directory(dir.path() + "\\target");
  struct Case {
    const char* what;
    LockFolderRule rule;
    std::function<bool(const std::string& path)> arrange;
    FolderProblem problem;
  };
  auto openToAll = [](const std::string& p) { return testing::MakeFolderOpenToEveryone(p); };
  std::vector<std::unique_ptr<testing::SymbolicLink>> links;  // gone before the folder
  // Each arranger returns false when this system cannot build the case; each SymbolicLink object
  // stays alive in links until the test ends.
  auto link = [&](const std::string& p) {
    links.push_back(std::make_unique<testing::SymbolicLink>(dir.path() + "\\target", p, true));
    return links.back()->made();
  };
  auto file = [](const std::string& p) {
    testing::WriteFileText(p, "");
    return true;
  };
  auto plain = [](const std::string& p) { return std::filesystem::create_directory(p); };
  auto nothing = [](const std::string&) { return true; };
  // Each checked rule meets a link, a file and a folder that everyone may write; kAsFound accepts
  // both a plain folder and an open one, and does not make a missing folder.
  const Case cases[] = {
      {"system: a link to a good folder", LockFolderRule::kSystem, link, FolderProblem::kLink},
      {"system: a file", LockFolderRule::kSystem, file, FolderProblem::kNotFolder},
      {"system: everyone may write", LockFolderRule::kSystem, openToAll,
       FolderProblem::kOpenToOthers},
      {"private: a link to a good folder", LockFolderRule::kPrivate, link, FolderProblem::kLink},
      {"private: a file", LockFolderRule::kPrivate, file, FolderProblem::kNotFolder},
      {"private: everyone may write", LockFolderRule::kPrivate, openToAll,
       FolderProblem::kOpenToOthers},
      {"as found: a plain folder", LockFolderRule::kAsFound, plain, FolderProblem::kNone},
      {"as found: everyone may write", LockFolderRule::kAsFound, openToAll, FolderProblem::kNone},
      {"as found: missing is not made", LockFolderRule::kAsFound, nothing,
       FolderProblem::kCannotOpen},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets a fresh path (case0, case1, and so on), so no case sees another's leftovers.
    const std::string path = dir.path() + "\\case" + std::to_string(n++);
    if (!c.arrange(path)) {
      std::printf(
          "[ SKIPPED  ] case '%s': this system cannot make it (Wine keeps access lists "
          "as permission bits and makes no links)\n",
          c.what);
      continue;
    }
    // symlink_status looks at a link itself rather than its target. Comparing after the open shows
    // that no case made or removed anything at the path.
    const bool existed = std::filesystem::exists(std::filesystem::symlink_status(path));
    OpenedFolder opened = OpenLockFolder(path, c.rule);
    CloseLockFolder(opened);
    EXPECT_EQ(opened.problem, c.problem);
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(path)), existed);
    if (c.problem != FolderProblem::kNone) {
      // Every refusal's message must name the path it refused.
      const std::string said = DescribeFolderProblem(opened, path, c.rule);
      EXPECT_NE(said.find(path), std::string::npos) << said;
    }
  }
}

// The lock file goes into the folder that was checked: while the folder is
// held, it cannot be renamed or removed to put another in its place.
TEST(LockFolderWindowsTest, AHeldFolderCannotBeSwapped) {
  testing::ScratchDir dir;
  const std::string path = dir.path() + "\\locks";
  OpenedFolder opened = OpenLockFolder(path, LockFolderRule::kPrivate);
  ASSERT_EQ(opened.problem, FolderProblem::kNone);
  // The held handle does not share deletion, so both the rename and the removal fail until
  // CloseLockFolder; after that, the same rename succeeds.
  EXPECT_FALSE(::MoveFileW(Utf8ToUtf16(path).c_str(), Utf8ToUtf16(dir.path() + "\\moved").c_str()));
  EXPECT_FALSE(::RemoveDirectoryW(Utf8ToUtf16(path).c_str()));
  CloseLockFolder(opened);
  EXPECT_TRUE(::MoveFileW(Utf8ToUtf16(path).c_str(), Utf8ToUtf16(dir.path() + "\\moved").c_str()));
}

// Both folders must end in \kxupdate, be absolute and differ from each other, so system and user
// locks never share a folder.
TEST(LockFolderWindowsTest, FoldersLieUnderTheKnownFolders) {
  for (const std::string& folder : {SystemLockFolder(), UserLockFolder()}) {
    SCOPED_TRACE(folder);
    EXPECT_TRUE(folder.ends_with("\\kxupdate"));
    EXPECT_TRUE(std::filesystem::path(Utf8ToUtf16(folder)).is_absolute());
  }
  EXPECT_NE(SystemLockFolder(), UserLockFolder());
}

}  // namespace
}  // namespace kx::platform
