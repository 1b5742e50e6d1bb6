// The state folder on Windows: under ProgramData, made with its parents
// under the name given, and never under a name that is not UTF-8.
#include "platform/state_folder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/record_file.h"
#include "tests/scratch_dir.h"

namespace kx::platform {
namespace {

using kx::testing::ListWorkingDirectory;
using kx::testing::ScratchDir;

std::filesystem::path PathOf(const std::string& utf8) {
  return std::u8string(utf8.begin(), utf8.end());
}

TEST(StateFolderWindowsTest, IsAFolderOfProgramDataThatExists) {
  const StateFolderFacts facts = CurrentStateFolderFacts();
  ASSERT_FALSE(facts.programData.empty());
  EXPECT_TRUE(std::filesystem::is_directory(PathOf(facts.programData))) << facts.programData;
  const StateFolder folder = ChooseStateFolder(facts, "kxupdate");
  EXPECT_TRUE(folder.shared);
  EXPECT_EQ(folder.problem, "");
  std::string expected = facts.programData;
  if (expected.back() != '\\') expected += '\\';
  EXPECT_EQ(folder.path, expected + "kxupdate");
}

// The folder and its missing parents are made under the names given, beyond
// ASCII too; an existing folder is left as it is.
TEST(StateFolderWindowsTest, MakesTheFolderAndItsParents) {
  ScratchDir dir;
  const std::string top = "\xE7\x8A\xB6\xE6\x85\x8B";  // 状態
  const StateFolder folder{dir.path() + "\\" + top + "\\kxupdate", true, {}};
  ASSERT_EQ(MakeStateFolder(folder), "");
  ASSERT_EQ(MakeStateFolder(folder), "");
  ASSERT_TRUE(AppendRecordLine(folder.path + "\\history.jsonl", "{}"));
  EXPECT_EQ(ListWorkingDirectory(), std::vector<std::string>{top});
  EXPECT_TRUE(std::filesystem::is_regular_file(PathOf(top + "\\kxupdate\\history.jsonl")));
}

// With its bytes replaced by U+FFFD the name would make another folder.
TEST(StateFolderWindowsTest, ANameThatIsNotUtf8IsRefusedAndNothingMade) {
  ScratchDir dir;
  const StateFolder folder{dir.path() + "\\state\xFF\\kxupdate", true, {}};
  const std::string problem = MakeStateFolder(folder);
  EXPECT_EQ(problem.rfind("cannot make the folder " + folder.path + ": ", 0), 0u) << problem;
  EXPECT_EQ(ListWorkingDirectory(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kx::platform
