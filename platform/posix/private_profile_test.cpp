// The settings file as POSIX systems keep it: its permission bits, names
// that stand for no file (FIFOs, devices), and Python's configparser as the
// outside judge (Windows judges by its own profile functions).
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

using kx::testing::CaptureCommand;
using kx::testing::ListWorkingDirectory;
using kx::testing::ReadFileText;
using kx::testing::RunCommand;
using kx::testing::ScratchDir;
using kx::testing::SourceDir;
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

// ---------------------------------------------------------------- outside judge

struct Entry {
  std::string section;
  std::string key;
  std::string value;
};

std::string AsLines(const std::vector<Entry>& entries) {
  std::string lines;
  for (const Entry& e : entries) lines += e.section + "\t" + e.key + "\t" + e.value + "\n";
  return lines;
}

std::string JudgeCommand(const std::string& mode, const std::string& file) {
  return "python3 '" + SourceDir() + "/tests/ini_judge.py' " + mode + " '" + file + "'";
}

// The judge must be there: a missing python3 fails the test rather than skip it.
void RequireJudge() {
  ASSERT_EQ(RunCommand("python3 -c 'import configparser' >/dev/null 2>&1"), 0)
      << "python3 with configparser is needed to judge the INI files";
}

// Python's configparser reads what our writer wrote, whether we start from no
// file (CR LF) or from a hand-written LF file with comments and blank lines.
TEST(PrivateProfileJudgeTest, ConfigparserReadsWhatWeWrite) {
  RequireJudge();
  const struct {
    const char* what;
    std::string start;
    std::vector<Entry> before;  // what the start file already holds
  } starts[] = {
      {"no file", "", {}},
      {"hand-written LF file",
       "; hand-written\n[Behavior]\nMode = 4\n\n; retries follow\n[Other]\nName = x\n\n",
       {{"Behavior", "Mode", "4"}, {"Other", "Name", "x"}}},
  };
  const std::vector<Entry> writes = {
      {"NumOfRetryPackets", "FPGA1", "0"},       {"NumOfRetryPackets", "FPGA2", "0"},
      {"NumOfRetryPackets", "Firm(Appl)", "0"},  {"NumOfRetryPackets", "Firm(Boot)", "0"},
      {"NumOfRetryPackets", "FPGA2", "2"},       {"Behavior", "Mode", "3"},
      {"Behavior", "Extra", "a b;c #d %e"},      {"Other", "Name", "\xE6\x97\xA5\xE6\x9C\xAC"},
      {"numofretrypackets", "firm(boot)", "-1"},
  };
  for (const auto& start : starts) {
    ScratchDir dir;
    if (!start.start.empty()) WriteFileText("DERadori.ini", start.start);
    for (const Entry& w : writes) {
      ASSERT_TRUE(WritePrivateProfileString(w.section, w.key, w.value, "DERadori.ini"))
          << start.what << ": " << w.key;
    }
    // Sections in first-appearance order; keys keep the spelling of their first write.
    std::vector<Entry> expected = {
        {"Behavior", "Mode", "3"},
        {"Behavior", "Extra", "a b;c #d %e"},
        {"Other", "Name", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"NumOfRetryPackets", "FPGA1", "0"},
        {"NumOfRetryPackets", "FPGA2", "2"},
        {"NumOfRetryPackets", "Firm(Appl)", "0"},
        {"NumOfRetryPackets", "Firm(Boot)", "-1"},
    };
    if (start.before.empty()) {  // written from nothing: the retry section comes first
      expected = {expected[3], expected[4], expected[5], expected[6],
                  expected[0], expected[1], expected[2]};
    }
    int status = -1;
    std::string judged = CaptureCommand(JudgeCommand("read", "DERadori.ini"), &status);
    ASSERT_EQ(status, 0) << start.what << "\n" << ReadFileText("DERadori.ini");
    EXPECT_EQ(judged, AsLines(expected)) << start.what;
  }
}

// The other way round: a file that configparser writes ("key = value", LF, a
// blank line after each section) reads right with our reader, and after our
// writes configparser still reads it as we meant.
TEST(PrivateProfileJudgeTest, WeReadAndEditWhatConfigparserWrites) {
  RequireJudge();
  ScratchDir dir;
  const std::vector<Entry> entries = {
      {"Behavior", "Mode", "2"},
      {"NumOfRetryPackets", "FPGA1", "7"},
      {"NumOfRetryPackets", "Firm(Appl)", "x = y"},
  };
  WriteFileText("entries.txt", AsLines(entries));
  ASSERT_EQ(RunCommand(JudgeCommand("write", "cp.ini") + " < entries.txt"), 0);
  for (const Entry& e : entries) {
    EXPECT_EQ(GetPrivateProfileString(e.section, e.key, "missing", "cp.ini"), e.value) << e.key;
  }
  EXPECT_EQ(GetPrivateProfileInt("behavior", "mode", 0, "cp.ini"), 2u);

  ASSERT_TRUE(WritePrivateProfileString("Behavior", "Mode", "4", "cp.ini"));
  ASSERT_TRUE(WritePrivateProfileString("Behavior", "New", "1", "cp.ini"));
  ASSERT_TRUE(WritePrivateProfileString("NumOfRetryPackets", "FPGA1", "8", "cp.ini"));
  ASSERT_TRUE(WritePrivateProfileString("Last", "k", "v", "cp.ini"));
  int status = -1;
  std::string judged = CaptureCommand(JudgeCommand("read", "cp.ini"), &status);
  ASSERT_EQ(status, 0) << ReadFileText("cp.ini");
  EXPECT_EQ(judged, AsLines({{"Behavior", "Mode", "4"},
                             {"Behavior", "New", "1"},
                             {"NumOfRetryPackets", "FPGA1", "8"},
                             {"NumOfRetryPackets", "Firm(Appl)", "x = y"},
                             {"Last", "k", "v"}}));
}

}  // namespace
}  // namespace kx::platform
