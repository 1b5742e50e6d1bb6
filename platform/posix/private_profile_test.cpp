// The settings file as POSIX systems keep it: its permission bits, and names
// that stand for no file (FIFOs, devices).
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/private_profile.h"
#include "platform/testing/posix/child_process.h"
#include "tests/scratch_dir.h"

namespace kx::platform {
namespace {

using kx::testing::ListWorkingDirectory;
using kx::testing::ReadFileText;
using kx::testing::ScratchDir;
using kx::testing::WriteFileText;

// The new contents replace the file by rename: a second name for the old file
// keeps the old bytes, the mode carries over, no temporary file stays behind.
TEST(WritePrivateProfileStringTest, ReplacesTheFileAtomically) {
  ScratchDir dir;
  WriteFileText("DERadori.ini", "[A]\nx=1\n");
  ASSERT_EQ(chmod("DERadori.ini", 0640), 0);
  ASSERT_EQ(link("DERadori.ini", "old-name"), 0);
  ASSERT_TRUE(WritePrivateProfileString("A", "x", "2", "DERadori.ini"));
  EXPECT_EQ(ReadFileText("DERadori.ini"), "[A]\nx=2\n");
  EXPECT_EQ(ReadFileText("old-name"), "[A]\nx=1\n");
  struct stat info {};
  ASSERT_EQ(stat("DERadori.ini", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(ListWorkingDirectory(), (std::vector<std::string>{"DERadori.ini", "old-name"}));
}

// A settings file that is a FIFO, a folder or a link to a device: reading
// gives the defaults at once, writing is refused and leaves it what it was.
// In a child whose alarm guards against a read that waits for a writer.
TEST(PrivateProfileFileTest, SettingsFileThatIsNoFileIsNeitherWaitedForNorReplaced) {
  struct Case {
    const char* what;
    std::function<int()> make;
    mode_t type;
  };
  const Case cases[] = {
      {"FIFO", [] { return mkfifo("DERadori.ini", 0644); }, S_IFIFO},
      {"folder", [] { return mkdir("DERadori.ini", 0755); }, S_IFDIR},
      {"link to a device", [] { return symlink("/dev/zero", "DERadori.ini"); }, S_IFLNK},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    ASSERT_EQ(c.make(), 0) << c.what;
    const int result = kx::testing::RunInChild([] {
      if (GetPrivateProfileInt("Behavior", "Mode", 3, "DERadori.ini") != 3) return 1;
      if (GetPrivateProfileString("Behavior", "Mode", "d", "DERadori.ini") != "d") return 2;
      if (WritePrivateProfileString("NumOfRetryPackets", "FPGA1", "0", "DERadori.ini")) return 3;
      return 0;
    });
    EXPECT_EQ(result, 0) << c.what;
    struct stat after {};
    ASSERT_EQ(lstat("DERadori.ini", &after), 0) << c.what;
    EXPECT_EQ(after.st_mode & S_IFMT, c.type) << c.what;
    EXPECT_EQ(ListWorkingDirectory(), std::vector<std::string>{"DERadori.ini"}) << c.what;
  }
}

}  // namespace
}  // namespace kx::platform
