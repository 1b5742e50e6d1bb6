// kxupdate --simulate against update data that POSIX systems can make
// unsafe: files and folders another user may not read or write, FIFOs in the
// place of files, a huge sparse package.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/testing/posix/file_mode.h"
#include "platform/testing/posix/file_status.h"
#include "platform/testing/posix/other_user.h"
#include "platform/testing/posix/non_regular_files.h"
#include "tests/srecord_fixture.h"
#include "tests/update_data_safety_fixture.h"

namespace kx {
namespace {

using nlohmann::json;
using testing::Field;
using testing::Fields;
using testing::FileKind;
using testing::FileStatus;
using testing::FixturePackage;
using testing::Folder;
using testing::FullPackage;
using testing::KxupdateRun;
using testing::PatternBytes;
using testing::RunningAsRoot;
using testing::ScratchDir;
using testing::SetFileMode;
using testing::SnapshotFolder;
using testing::StoredPackage;
using testing::UpdateFiles;
using testing::WriteFileBytes;
using testing::WriteFileText;

// Lets another user than root run the tool on `folder`: the board's and the
// lock files' folders become theirs to write, the update folder stays
// root's, read-only to them. The words that run a command as that user
// (none when the tests do not run as root: the update folder is made
// read-only instead).
std::vector<std::string> AsAnotherUser(const Folder& folder, bool readOnlyUpdateFolder) {
  if (!RunningAsRoot()) {
    if (readOnlyUpdateFolder) {
      EXPECT_TRUE(SetFileMode(folder.Path("work"), 0555));
    }
    return {};
  }
  EXPECT_TRUE(SetFileMode(folder.Path(""), 0777));
  EXPECT_TRUE(SetFileMode(folder.Path("run"), 0777));
  EXPECT_TRUE(SetFileMode(folder.Path("work"), 0755));
  EXPECT_TRUE(testing::SetFileOwner(folder.Path("board.ini"), 65534, 65534));
  return {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
}

// A package this user may not read is never rebuilt into one of the
// component files alone: error 03, and the file stays byte for byte.
TEST(UpdateDataSafetyTest, UnreadablePackageIsNotReplaced) {
  ScratchDir dir;
  Folder folder;
  WriteFileBytes(folder.Work("DERadori.kx"), FullPackage());
  WriteFileBytes(folder.Work("KXFPGA2v09_00_00.rbf"), PatternBytes(500, 9));
  ASSERT_TRUE(SetFileMode(folder.Work("DERadori.kx"), RunningAsRoot() ? 0600 : 0));
  const std::vector<std::string> through = AsAnotherUser(folder, false);
  const auto before = UpdateFiles(folder);
  const KxupdateRun run = folder.Kxupdate("update --json", through);
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(Fields(run.Json(), {"outcome", "error_code"}), json::array({"failed", 3}));
  EXPECT_NE(run.err.find("Update file does not open."), std::string::npos);
  EXPECT_NE(run.err.find("DERadori.kx: permission denied; not read"), std::string::npos) << run.err;
  EXPECT_EQ(UpdateFiles(folder), before);
}

// --check in a folder read-only to the user changes nothing and still plans.
TEST(UpdateDataSafetyTest, CheckInAReadOnlyFolderChangesNothing) {
  ScratchDir dir;
  Folder folder;
  WriteFileBytes(folder.Work("DERadori.kx"), FullPackage());
  WriteFileBytes(folder.Work("KXFPGA1v01_03_00.rbf"), PatternBytes(700, 7));
  WriteFileText(folder.Work("KXFirmv01_03_00.s"), testing::SRecordText(PatternBytes(900, 8)));
  const std::vector<std::string> through = AsAnotherUser(folder, true);
  const auto before = SnapshotFolder(folder.Path("work"));
  const KxupdateRun check = folder.Kxupdate("update --check --json", through);
  EXPECT_EQ(check.status, 0) << check.err;
  EXPECT_EQ(SnapshotFolder(folder.Path("work")), before);
  EXPECT_EQ(Fields(Field(check.Json(), "plan"), {"label", "package"}),
            json::parse(R"json([["FPGA1", "01_03_00"], ["FPGA2", "1_0_0"],
                                ["Firm(Appl)", "01_03_00"], ["Firm(Boot)", "1_0_0"]])json"));
}

// A FIFO in the place of a file that the tool reads ends the run promptly
// (not at the guard's minute), with a message that names it; the FIFO
// itself is left as it is.
TEST(UpdateDataSafetyTest, FifoInPlaceOfAFileEndsTheRunAndIsNamed) {
  struct Case {
    const char* fifo;  // in work/, or "board.ini" beside it
    bool withPackage;
    std::string told;
  };
  const Case cases[] = {
      {"DERadori.ini", true, "DERadori.ini: not a regular file but a FIFO"},
      {"DERadori.kx", false, "DERadori.kx: not a regular file but a FIFO; passed over"},
      {"KXFirmv01_03_00.s", true, "KXFirmv01_03_00.s: not a regular file but a FIFO; passed over"},
      {"board.ini", true, "board.ini: not a regular file but a FIFO; not read"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    Folder folder;
    if (c.withPackage) WriteFileBytes(folder.Work("DERadori.kx"), FullPackage());
    const bool board = std::string(c.fifo) == "board.ini";
    const std::string fifo = board ? folder.Path("fifo-board.ini") : folder.Work(c.fifo);
    ASSERT_TRUE(testing::MakeFifo(fifo, 0644)) << c.fifo;
    const KxupdateRun run = folder.Kxupdate("update --yes --json", {}, board ? fifo : "");
    EXPECT_FALSE(run.timedOut) << c.fifo;
    EXPECT_NE(run.err.find(c.told), std::string::npos) << c.fifo << "\n" << run.err;
    const std::optional<FileStatus> after = testing::StatusOf(fifo);
    ASSERT_TRUE(after.has_value()) << c.fifo;
    EXPECT_EQ(after->kind, FileKind::kFifo) << c.fifo;
  }
}

// A sparse 2 GiB package whose header states 356 bytes is refused from its
// header: error 03, the file left as it is. (Its speed is measured in
// bench/updatedata_bench.cpp, not here.)
TEST(UpdateDataSafetyTest, HugePackageIsRefusedFromItsHeader) {
  ScratchDir dir;
  Folder folder;
  FixturePackage parts = {{{"1_2_0", PatternBytes(100, 1)}, {}, {}, {}}};
  WriteFileBytes(folder.Work("DERadori.kx"), StoredPackage(parts, 7));
  std::error_code resized;
  std::filesystem::resize_file(folder.Work("DERadori.kx"), std::uint64_t{1} << 31, resized);
  ASSERT_FALSE(resized) << resized.message();
  const std::optional<FileStatus> before = testing::StatusOf(folder.Work("DERadori.kx"));
  ASSERT_TRUE(before.has_value());
  const KxupdateRun run = folder.Kxupdate("update --json");
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("DERadori.kx: 2147483648 bytes, but its header states 256 + sizes = 356"),
            std::string::npos)
      << run.err;
  const std::optional<FileStatus> after = testing::StatusOf(folder.Work("DERadori.kx"));
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->size, before->size);
  EXPECT_EQ(after->modifiedSeconds, before->modifiedSeconds);
  EXPECT_EQ(after->modifiedNanoseconds, before->modifiedNanoseconds);
  EXPECT_EQ(after->blocks, before->blocks);  // still sparse: nothing was written
}

}  // namespace
}  // namespace kx
