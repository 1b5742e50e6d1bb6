// Update-data failures at files this user may not read: the work runs as a
// user other than root, in a forked child, so that permissions apply.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/testing/pipe.h"
#include "platform/testing/posix/child_process.h"
#include "platform/testing/posix/file_mode.h"
#include "platform/testing/posix/other_user.h"
#include "tests/package_fixture.h"
#include "tests/scratch_dir.h"
#include "tests/srecord_fixture.h"
#include "updatedata/srecord_loader.h"
#include "updatedata/update_data_set.h"

namespace kx {
namespace {

using testing::PatternBytes;
using testing::ScratchDir;
using testing::SRecordText;
using testing::WriteFileBytes;
using testing::WriteFileText;

constexpr platform::LocalDate kDate{2026, 12, 11};

// Runs `work` in a child process as another user than root, so that file
// permissions apply; what it returned, or why there is nothing.
std::string AsAnotherUser(const std::function<std::string()>& work) {
  testing::TestPipe pipe;
  if (pipe.readEnd() == platform::kNoHandle) return "no pipe";
  const int status = testing::RunInChild([&] {
    if (!testing::GiveUpRoot()) return 255;
    return pipe.Write(work()) ? 0 : 254;
  });
  pipe.CloseWriteEnd();
  std::string text;
  for (char byte; pipe.ReadByte(byte);) text += byte;
  return status == 0 ? text : "the child ended with " + std::to_string(status);
}

// A file that the user the child becomes may not read.
void MakeUnreadable(const std::string& name) {
  ASSERT_TRUE(testing::SetFileMode(".", 0755));
  ASSERT_TRUE(testing::SetFileMode(name, testing::RunningAsRoot() ? 0600 : 0));
}

TEST(SRecordReasonTest, FilesThatCannotBeReadSayWhy) {
  ScratchDir dir;
  ASSERT_TRUE(testing::MakeFolder("folder.s", 0755));
  WriteFileText("locked.s", SRecordText({1, 2, 3}));
  MakeUnreadable("locked.s");
  const std::pair<const char*, const char*> cases[] = {
      {"missing.s", "no such file"},
      {"folder.s", "not a regular file but a folder"},
      {"locked.s", "permission denied"},
  };
  for (const auto& [path, reason] : cases) {
    EXPECT_EQ(AsAnotherUser([path = std::string(path)] {
                std::vector<std::uint8_t> buffer(64);
                return DescribeSRecordLoad(SRecordLoader().Load(path, buffer.data(), 64));
              }),
              reason)
        << path;
  }
}

// A component file that cannot be read has no kind the check could tell:
// it fails as unreadable, an FPGA file too (no S-record text is found in
// it, yet none of its bytes could be used).
TEST(KindCheckReasonTest, UnreadableFileIsNotCalledTheWrongKind) {
  const std::pair<std::string, std::string> cases[] = {
      {"KXFirmv1_0_0.s", SRecordText({1, 2, 3})},
      {"KXFPGA1v1_0_0.rbf", "raw"},
  };
  for (const auto& [name, text] : cases) {
    ScratchDir dir;
    WriteFileText(name, text);
    MakeUnreadable(name);
    EXPECT_EQ(AsAnotherUser([] {
                UpdateDataSet set;
                const KindCheck check = set.CheckKinds();
                const bool cannotRead = check.problem == KindProblem::kCannotRead;
                return (cannotRead ? "" : "not kCannotRead: ") + ReasonOf(check) + " / " +
                       std::to_string(set.CheckComponentFileKinds());
              }),
              "cannot read " + name + ": permission denied / 0");
  }
}

TEST(RebuildReasonTest, UnreadableNewerComponentFile) {
  ScratchDir dir;
  WriteFileBytes("KXFPGA1v9_0_0.rbf", PatternBytes(30, 1));
  MakeUnreadable("KXFPGA1v9_0_0.rbf");
  ASSERT_TRUE(testing::SetFileMode(".", 0777));  // the child could write the package
  EXPECT_EQ(AsAnotherUser([] { return ReasonOf(UpdateDataSet().Rebuild(kDate)); }),
            "cannot read KXFPGA1v9_0_0.rbf: permission denied");
  EXPECT_FALSE(testing::FileExists("DERadori.kx"));
}

}  // namespace
}  // namespace kx
