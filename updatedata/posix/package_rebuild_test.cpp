// The rebuild and the permissions of POSIX systems: a package this user may
// not read, a folder no one may write to.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/testing/posix/child_process.h"
#include "tests/folder_snapshot.h"
#include "tests/package_fixture.h"
#include "tests/scratch_dir.h"
#include "updatedata/update_data_set.h"

namespace kx {
namespace {

using testing::FixturePackage;
using testing::GiveUpRoot;
using testing::ListWorkingDirectory;
using testing::PatternBytes;
using testing::RunInChild;
using testing::ScratchDir;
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
  ASSERT_EQ(chmod(".", 0755), 0);
  ASSERT_EQ(chmod("DERadori.kx", geteuid() == 0 ? 0600 : 0), 0);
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
  if (geteuid() == 0) {
    // root writes into read-only folders; a file in the way of the rename is
    // the failure we can make here: the package name taken by a folder.
    ScratchDir dir;
    ASSERT_EQ(mkdir("DERadori.kx", 0755), 0);
    WriteFileBytes("KXFPGA1v1_0_0.rbf", PatternBytes(9, 1));
    UpdateDataSet set;
    EXPECT_EQ(set.RebuildPackage(kDate), 0);
    EXPECT_EQ(ListWorkingDirectory(),
              (std::vector<std::string>{"DERadori.kx", "KXFPGA1v1_0_0.rbf"}));
    return;
  }
  ScratchDir dir;
  WriteFileBytes("KXFPGA1v1_0_0.rbf", PatternBytes(9, 1));
  ASSERT_EQ(chmod(".", 0555), 0);
  UpdateDataSet set;
  EXPECT_EQ(set.RebuildPackage(kDate), 0);
  chmod(".", 0755);
}

}  // namespace
}  // namespace kx
