// Loading the package from names that stand for no readable file, and from
// a huge sparse file under a memory limit: FIFOs, permissions, rlimits.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "platform/testing/posix/child_process.h"
#include "platform/testing/posix/data_limit.h"
#include "platform/testing/posix/file_mode.h"
#include "platform/testing/posix/other_user.h"
#include "platform/testing/posix/non_regular_files.h"
#include "tests/package_fixture.h"
#include "tests/scratch_dir.h"
#include "updatedata/update_data_set.h"

namespace kx {
namespace {

using testing::FixturePackage;
using testing::GiveUpRoot;
using testing::MakeFifo;
using testing::MakeFolder;
using testing::PatternBytes;
using testing::RunInChild;
using testing::RunningAsRoot;
using testing::ScratchDir;
using testing::SetFileMode;
using testing::StoredPackage;
using testing::WriteFileBytes;

FixturePackage FourComponents() {
  return {{{"1_0_0", PatternBytes(300, 1)},
           {"01_00_00", PatternBytes(20, 2)},
           {"2_3_4", PatternBytes(1000, 3)},
           {"1_0_5", PatternBytes(7, 4)}}};
}

// What cannot be read is refused for its reason before anything else.
TEST(LoadPackageTest, UnreadableFilesSayWhy) {
  ScratchDir dir;
  ASSERT_TRUE(MakeFolder("folder.kx", 0755));
  ASSERT_TRUE(MakeFifo("fifo.kx", 0644));
  WriteFileBytes("locked.kx", StoredPackage(FourComponents(), 1));
  ASSERT_TRUE(SetFileMode("locked.kx", RunningAsRoot() ? 0600 : 0));
  ASSERT_TRUE(SetFileMode(".", 0755));
  struct Case {
    const char* path;
    platform::FileProblem problem;
  };
  const Case cases[] = {
      {"missing.kx", platform::FileProblem::kNotFound},
      {"folder.kx", platform::FileProblem::kNotRegular},
      {"fifo.kx", platform::FileProblem::kNotRegular},
      {"locked.kx", platform::FileProblem::kPermission},
  };
  for (const Case& c : cases) {
    // In a child: as another user than root, and guarded, since a FIFO
    // opened for reading would wait for a writer for ever.
    const int problem = RunInChild([&] {
      if (!GiveUpRoot()) return 255;
      const PackageLoad load = UpdateDataSet().LoadPackageFrom(c.path);
      return load.problem == PackageProblem::kCannotRead ? static_cast<int>(load.file.problem)
                                                         : 254;
    });
    EXPECT_EQ(problem, static_cast<int>(c.problem)) << c.path;
  }
}

// A sparse 2 GiB file whose header states 356 bytes is refused from its
// header and its length: nothing near its size is allocated or read. The
// child's data limit leaves no room for a buffer of the file's size, so a
// load that allocated first would fail for want of memory instead.
// (bench/updatedata_bench.cpp times it.)
TEST(LoadPackageTest, HugeFileIsRefusedFromItsHeaderAlone) {
  ScratchDir dir;
  FixturePackage parts = {{{"1_0_0", PatternBytes(100, 1)}, {}, {}, {}}};
  WriteFileBytes("DERadori.kx", StoredPackage(parts, 7));
  std::error_code resized;
  std::filesystem::resize_file("DERadori.kx", std::uint64_t{1} << 31, resized);
  ASSERT_FALSE(resized) << resized.message();
  const int problem = RunInChild([] {
    if (!testing::LimitDataToCurrentPlus(std::uint64_t{256} << 20)) return 255;
    UpdateDataSet set;
    const PackageLoad load = set.LoadPackageFrom("DERadori.kx");
    if (load.fileSize != (std::uint64_t{1} << 31) || load.statedSize != 356) return 253;
    return static_cast<int>(load.problem);
  });
  EXPECT_EQ(problem, static_cast<int>(PackageProblem::kLengthMismatch));
}

}  // namespace
}  // namespace kx
