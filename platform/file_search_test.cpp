/*
 * Tests the case-blind wildcard matcher against a table of pattern and name pairs, then the
 * directory search on files written into a scratch folder. FindFirstMatch must give the lowest
 * matching regular file with its size. FindAllMatches must list every regular match in byte order
 * and search another folder, giving bare names.
 */
#include "platform/file_search.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/scratch_dir.h"

namespace kx::platform {
namespace {

using kx::testing::ScratchDir;
using kx::testing::WriteFileText;

TEST(WildcardMatchTest, Table) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  };
  // "a*b*c" against "aXXbYYbZc" makes the second '*' retry until only the final 'c' is left; "*"
  // matches "" because the trailing-star loop eats it, and "" fails "x" because the main loop has
  // no pattern left.
  const Case cases[] = {
      {"KXFPGA1v*.rbf", "KXFPGA1v01_02_03.rbf", true},
      {"KXFPGA1v*.rbf", "KXFPGA1v.rbf", true},  // '*' takes the empty run
      {"KXFPGA1v*.rbf", "kxfpga1V1_0_0.RBF", true},  // letters ignore case
      {"KXFPGA1v*.rbf", "KXFPGA1v1_0_0.rbf.bak", false},
      {"KXFPGA1v*.rbf", "KXFPGA2v1_0_0.rbf", false},
      {"KXFPGA*.rbf", "KXFPGA3.rbf", true},
      {"KXFirm*.s", "KXFirmv1_0_0.s", true},
      {"KXFirm*.s", "KXFirmv1_0_0.srec", false},
      {"DERadori.kx", "deradori.KX", true},
      {"DERadori.kx", "DERadori.kx.tmp", false},
      {"a*b*c", "aXXbYYbZc", true},
      {"a*b*c", "aXXbYYbZ", false},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"*", "", true},
      {"", "x", false},
  };
  for (const Case& c : cases) {
    // The streamed pattern and name make a failing case name itself.
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
  }
}

TEST(FindFirstMatchTest, ReturnsLowestNameWithItsSize) {
  ScratchDir dir;
  WriteFileText("KXFPGA1v02_00_00.rbf", "12345");
  // Written after the 02 file so the search cannot rely on creation order; size 3 proves the size
  // belongs to the chosen name.
  WriteFileText("KXFPGA1v01_00_00.rbf", "123");
  WriteFileText("KXFPGA2v01_00_00.rbf", "1");
  auto found = FindFirstMatch("KXFPGA1v*.rbf");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "KXFPGA1v01_00_00.rbf");
  EXPECT_EQ(found->size, 3u);
}

TEST(FindFirstMatchTest, NothingMatches) {
  ScratchDir dir;
  WriteFileText("other.txt", "x");
  // No match gives an empty optional.
  EXPECT_FALSE(FindFirstMatch("DERadori.kx"));
}

TEST(FindFirstMatchTest, SkipsDirectories) {
  ScratchDir dir;
  // A folder whose name matches is not a result, even when it is the only match.
  ASSERT_TRUE(std::filesystem::create_directory("KXFirmv0_0_1.s"));
  EXPECT_FALSE(FindFirstMatch("KXFirmv*.s"));
  WriteFileText("KXFirmv0_0_2.s", "S0");
  auto found = FindFirstMatch("KXFirmv*.s");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "KXFirmv0_0_2.s");
}

// Every match, in byte order whatever the directory's order, with sizes;
// the first is FindFirstMatch's. Upper case sorts before lower case, as
// bytes do.
TEST(FindAllMatchesTest, EveryRegularMatchInByteOrder) {
  ScratchDir dir;
  WriteFileText("KXFPGA1v01_03_00.rbf", "12345");
  WriteFileText("KXFPGA1v01_02_00.rbf", "123");
  // Matches despite its case, yet sorts last because 'k' comes after 'K' as a byte.
  WriteFileText("kxfpga1v00_09_00.rbf", "1");
  WriteFileText("KXFPGA2v01_00_00.rbf", "1");
  ASSERT_TRUE(std::filesystem::create_directory("KXFPGA1v01_01_00.rbf"));  // no file: passed over
  const std::vector<FoundFile> all = FindAllMatches("KXFPGA1v*.rbf");
  std::vector<std::pair<std::string, std::uint64_t>> seen;
  for (const FoundFile& file : all) seen.emplace_back(file.name, file.size);
  EXPECT_EQ(
      seen,
      (std::vector<std::pair<std::string, std::uint64_t>>{
          {"KXFPGA1v01_02_00.rbf", 3}, {"KXFPGA1v01_03_00.rbf", 5}, {"kxfpga1v00_09_00.rbf", 1}}));
  ASSERT_TRUE(FindFirstMatch("KXFPGA1v*.rbf"));
  // The first of the full list must be what FindFirstMatch returns.
  EXPECT_EQ(FindFirstMatch("KXFPGA1v*.rbf")->name, all.front().name);
  EXPECT_TRUE(FindAllMatches("KXBootv*.s").empty());

  // Another folder: the names stay bare.
  ASSERT_TRUE(std::filesystem::create_directory("sub"));
  WriteFileText("sub/KXBootv1_0_0.s", "S0");
  const std::vector<FoundFile> inSub = FindAllMatches("KXBootv*.s", "sub");
  ASSERT_EQ(inSub.size(), 1u);
  EXPECT_EQ(inSub[0].name, "KXBootv1_0_0.s");
  // A missing folder gives an empty list rather than an error.
  EXPECT_TRUE(FindAllMatches("*", "no-such-folder").empty());
}

}  // namespace
}  // namespace kx::platform
