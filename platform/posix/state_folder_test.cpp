/*
 * Tests ChooseStateFolder's pick of a state folder from StateFolderFacts, and MakeStateFolder's
 * making of that folder in a ScratchDir. The table checks that the administrator always gets the
 * shared folder, that only absolute paths from the environment count, and that a problem is given
 * exactly when no path is. The creation tests set the umask to 077 to show that the modes
 * MakeStateFolder sets hold in spite of it. They also check that folders already there keep their
 * mode, and that each failure is described in words.
 */
#include "platform/state_folder.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/scratch_dir.h"

namespace kx::platform {
namespace {

TEST(StateFolderTest, ChoosesBySystemUserAndEnvironment) {
  struct Case {
    const char* what;
    StateFolderFacts facts;
    std::string path;
    bool shared;
  };
  // Facts are given as administrator, state home, home, then a field left empty. In the last case
  // both paths are relative or empty, so no folder is chosen.
  const Case cases[] = {
      {"the administrator, whatever the environment",
       {true, "/home/a/.st", "/home/a", ""},
       "/var/lib/kxupdate",
       true},
      {"XDG_STATE_HOME", {false, "/home/a/.st", "/home/a", ""}, "/home/a/.st/kxupdate", false},
      {"a relative XDG_STATE_HOME is ignored",
       {false, "st", "/home/a", ""},
       "/home/a/.local/state/kxupdate",
       false},
      {"no XDG_STATE_HOME", {false, "", "/home/a", ""}, "/home/a/.local/state/kxupdate", false},
      {"nothing to go by", {false, "", "home", ""}, "", false},
  };
  for (const Case& c : cases) {
    const StateFolder folder = ChooseStateFolder(c.facts, "kxupdate");
    EXPECT_EQ(folder.path, c.path) << c.what;
    EXPECT_EQ(folder.shared, c.shared) << c.what;
    // A chosen folder carries no problem, and an unchosen one must say why.
    EXPECT_EQ(folder.problem.empty(), !c.path.empty()) << c.what;
  }
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  // 07777 keeps the permission bits together with setuid, setgid and sticky, and drops the bits
  // that give the file type.
  return info.st_mode & 07777;
}

// Missing parents are made with the folder's own mode, also under a umask
// that would take the others' read access; a folder there already is kept
// as it is.
TEST(StateFolderTest, MakesMissingFoldersWithTheirMode) {
  testing::ScratchDir dir;
  const mode_t oldMask = ::umask(077);
  EXPECT_EQ(MakeStateFolder({dir.path() + "/user/.local/state/kxupdate", false, {}}), "");
  // The parent .local is made with the user folder's 0700 mode, not a wider default; the scratch
  // folder itself already exists and is skipped.
  EXPECT_EQ(ModeOf(dir.path() + "/user/.local"), 0700u);
  EXPECT_EQ(ModeOf(dir.path() + "/user/.local/state/kxupdate"), 0700u);
  EXPECT_EQ(MakeStateFolder({dir.path() + "/lib/kxupdate", true, {}}), "");
  // The umask 077 would cut 0755 down to 0700, so 0755 here shows the chmod that follows each
  // mkdir.
  EXPECT_EQ(ModeOf(dir.path() + "/lib/kxupdate"), 0755u);
  ::umask(oldMask);

  // A folder that is already there is left alone: only folders MakeStateFolder makes get their
  // mode set.
  ASSERT_EQ(::chmod((dir.path() + "/lib/kxupdate").c_str(), 0750), 0);
  EXPECT_EQ(MakeStateFolder({dir.path() + "/lib/kxupdate", true, {}}), "");
  EXPECT_EQ(ModeOf(dir.path() + "/lib/kxupdate"), 0750u);
}

TEST(StateFolderTest, SaysWhyAFolderCannotBeMade) {
  testing::ScratchDir dir;
  testing::WriteFileText("plain", "");
  // Every step already exists, so nothing fails until the final check finds a plain file.
  EXPECT_EQ(MakeStateFolder({dir.path() + "/plain", false, {}}),
            dir.path() + "/plain is not a folder");
  // mkdir beneath a plain file fails with ENOTDIR, and its strerror text ends the message.
  EXPECT_EQ(MakeStateFolder({dir.path() + "/plain/kxupdate", false, {}}),
            "cannot make the folder " + dir.path() + "/plain/kxupdate: Not a directory");
  // With no path, the chosen folder's own problem is returned unchanged.
  EXPECT_EQ(MakeStateFolder({{}, false, "no folder named"}), "no folder named");
}

}  // namespace
}  // namespace kx::platform
