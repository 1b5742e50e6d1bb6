#include "updatedata/package_digest.h"

#include <gtest/gtest.h>

#include "platform/testing/wine.h"
#include "tests/package_fixture.h"
#include "tests/scratch_dir.h"

namespace kx {
namespace {

using testing::PatternBytes;

// The digest of a loaded package is the file's, as sha256sum reads the file:
// for seeds of either sign, from the file and from the same bytes in memory.
TEST(StoredPackageDigestTest, IsTheDigestOfTheFileAsStored) {
  if (kx::testing::RunningUnderWine()) {
    GTEST_SKIP() << "the judge, sha256sum, is a Linux program that Wine cannot start";
  }
  testing::ScratchDir dir;
  const testing::FixturePackage parts = {{{"1_0_0", PatternBytes(300, 1)},
                                          {"", {}},
                                          {"2_3_4", PatternBytes(1000, 3)},
                                          {"1_0_5", PatternBytes(7, 4)}}};
  for (std::int32_t seed : {20261211, -7}) {
    const std::vector<std::uint8_t> stored = testing::StoredPackage(parts, seed);
    testing::WriteFileBytes("DERadori.kx", stored);
    int status = -1;
    const std::string judged =
        testing::CaptureCommand("sha256sum DERadori.kx", &status).substr(0, 64);
    ASSERT_EQ(status, 0);

    UpdateDataSet fromFile;
    ASSERT_TRUE(fromFile.LoadPackageFrom("DERadori.kx"));
    const auto digest = StoredPackageDigest(fromFile);
    ASSERT_TRUE(digest.has_value());
    EXPECT_EQ(HexDigest(*digest), judged) << "seed " << seed;

    UpdateDataSet fromMemory;
    ASSERT_TRUE(fromMemory.LoadPackageFromMemory(stored));
    EXPECT_EQ(StoredPackageDigest(fromMemory), digest) << "seed " << seed;
  }
}

TEST(StoredPackageDigestTest, NoneWithoutAPackage) {
  EXPECT_EQ(StoredPackageDigest(UpdateDataSet()), std::nullopt);
}

}  // namespace
}  // namespace kx
