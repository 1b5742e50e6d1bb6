// The search through the system's own FindFirstFileExW: names beyond ASCII,
// the system's extra matches through short 8.3 names, links passed over.
#include "platform/file_search.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_io.h"
#include "platform/testing/win32/file_setup.h"
#include "tests/scratch_dir.h"

namespace kx::platform {
namespace {

using kx::testing::ScratchDir;
using kx::testing::WriteFileText;

std::vector<std::string> Names(const std::vector<FoundFile>& found) {
  std::vector<std::string> names;
  for (const FoundFile& file : found) names.push_back(file.name);
  return names;
}

// The name comes back in UTF-8 as it stands in the folder and opens again.
TEST(FindAllMatchesWindowsTest, NamesBeyondAsciiComeBackAndOpen) {
  ScratchDir dir;
  const std::string name = "KXFirmv1_0_0_\xE6\x97\xA5\xE6\x9C\xAC.s";
  WriteFileText(name, "S0123");
  const std::vector<FoundFile> found = FindAllMatches("KXFirmv*.s");
  ASSERT_EQ(Names(found), std::vector<std::string>{name});
  EXPECT_EQ(found[0].size, 5u);
  std::vector<std::uint8_t> contents;
  ASSERT_TRUE(ReadWholeFile(found[0].name, contents));
  EXPECT_EQ(std::string(contents.begin(), contents.end()), "S0123");
}

// Windows also matches a long name's short form ("KXFPGA~1.RBF" for
// "KXFPGA1v01_00_00.rbfx") and has rules of its own for dots: only names our
// rule takes are update files, so both systems find the same.
TEST(FindAllMatchesWindowsTest, OnlyOurRuleDecides) {
  ScratchDir dir;
  WriteFileText("KXFPGA1v01_00_00.rbfx", "x");
  WriteFileText("KXFPGA1v01_00_00.rbf.bak", "x");
  WriteFileText("KXFPGA1v01_00_00", "x");
  EXPECT_TRUE(FindAllMatches("KXFPGA1v*.rbf").empty());
  WriteFileText("kxfpga1V02_00_00.RBF", "xy");
  EXPECT_EQ(Names(FindAllMatches("KXFPGA1v*.rbf")),
            std::vector<std::string>{"kxfpga1V02_00_00.RBF"});
}

std::vector<std::string> g_heard;

// A folder or a link named like an update file is passed over, and said so.
TEST(FindAllMatchesWindowsTest, FoldersAndLinksArePassedOverAndTold) {
  ScratchDir dir;
  std::filesystem::create_directory("KXFirmv0_0_1.s");
  std::filesystem::create_directory("target");
  const testing::SymbolicLink linkMade(dir.path() + "\\target", "KXFirmv0_0_3.s", true);
  const bool link = linkMade.made();
  WriteFileText("KXFirmv0_0_2.s", "S0");
  g_heard.clear();
  SetFileRefusalSink([](const std::string& message) { g_heard.push_back(message); });
  const std::vector<FoundFile> found = FindAllMatches("KXFirmv*.s");
  SetFileRefusalSink(nullptr);
  EXPECT_EQ(Names(found), std::vector<std::string>{"KXFirmv0_0_2.s"});
  std::vector<std::string> told = {"KXFirmv0_0_1.s: not a regular file but a folder; passed over"};
  if (link) told.push_back("KXFirmv0_0_3.s: not a regular file but a symbolic link; passed over");
  EXPECT_EQ(g_heard, told);
}

}  // namespace
}  // namespace kx::platform
