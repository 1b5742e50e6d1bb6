// The rebuild and the permissions of POSIX systems: a package this user may
// not read, a folder no one may write to.
#include <gtest/gtest.h>

#include "platform/testing/posix/child_process.h"
#include "platform/testing/posix/file_mode.h"
#include "platform/testing/posix/other_user.h"
#include "tests/folder_snapshot.h"
#include "tests/package_fixture.h"
#include "tests/scratch_dir.h"
#include "updatedata/update_data_set.h"

namespace kx {
namespace {

using testing::FixturePackage;
using testing::GiveUpRoot;
using testing::ListWorkingDirectory;
using testing::MakeFolder;
using testing::PatternBytes;
using testing::RunInChild;
using testing::RunningAsRoot;
using testing::ScratchDir;
using testing::SetFileMode;
using testing::SnapshotFolder;
using testing::StoredPackage;
using testing::WriteFileBytes;

constexpr platform::LocalDate kDate{2026, 12, 11};

FixturePackage OldPackage() {
  return {{{"01_00_00", PatternBytes(100, 11)},
           {"01_00_00", PatternBytes(50, 12)},
           {"1_0_0", PatternBytes(64, 13)},
           {"1_0_0", PatternBytes(32, 14)}}};
}

// A package this user may not read stops the rebuild and stays as it was,
// as a package that does not load does. Root reads whatever the mode says:
// the rebuild runs as another user.
TEST(RebuildPackageTest, UnreadablePackageIsRefusedAndKept) {
  ScratchDir dir;
  WriteFileBytes("DERadori.kx", StoredPackage(OldPackage(), 3));
  WriteFileBytes("KXFPGA2v9_0_0.rbf", PatternBytes(40, 8));
  ASSERT_TRUE(SetFileMode(".", 0755));
  ASSERT_TRUE(SetFileMode("DERadori.kx", RunningAsRoot() ? 0600 : 0));
  const auto before = SnapshotFolder(".");
  const auto problem = static_cast<RebuildProblem>(RunInChild([] {
    if (!GiveUpRoot()) return 255;
    UpdateDataSet set;
    return static_cast<int>(set.Rebuild(kDate).problem);
  }));
  EXPECT_EQ(problem, RebuildProblem::kPackageDoesNotLoad);
  EXPECT_EQ(SnapshotFolder("."), before);
}

TEST(RebuildPackageTest, ReadOnlyFolderFailsCleanly) {
  if (RunningAsRoot()) {
    // root writes into read-only folders; a file in the way of the rename is
    // the failure we can make here: the package name taken by a folder.
    ScratchDir dir;
    ASSERT_TRUE(MakeFolder("DERadori.kx", 0755));
    WriteFileBytes("KXFPGA1v1_0_0.rbf", PatternBytes(9, 1));
    UpdateDataSet set;
    EXPECT_EQ(set.RebuildPackage(kDate), 0);
    EXPECT_EQ(ListWorkingDirectory(),
              (std::vector<std::string>{"DERadori.kx", "KXFPGA1v1_0_0.rbf"}));
    return;
  }
  ScratchDir dir;
  WriteFileBytes("KXFPGA1v1_0_0.rbf", PatternBytes(9, 1));
  ASSERT_TRUE(SetFileMode(".", 0555));
  UpdateDataSet set;
  EXPECT_EQ(set.RebuildPackage(kDate), 0);
  SetFileMode(".", 0755);
}

}  // namespace
}  // namespace kx
