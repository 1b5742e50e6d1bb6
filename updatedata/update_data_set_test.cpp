#include "updatedata/update_data_set.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "tests/package_fixture.h"
#include "tests/scratch_dir.h"

namespace kx {
namespace {

using testing::FixturePackage;
using testing::PatternBytes;
using testing::PlainPackage;
using testing::ScratchDir;
using testing::StoredPackage;
using testing::StorePlain;
using testing::WriteFileBytes;

FixturePackage FourComponents() {
  return {{{"1_0_0", PatternBytes(300, 1)},
           {"01_00_00", PatternBytes(20, 2)},
           {"2_3_4", PatternBytes(1000, 3)},
           {"1_0_5", PatternBytes(7, 4)}}};
}

void ExpectImage(const ComponentImage& image, std::int32_t kind, const std::vector<std::uint8_t>& bytes) {
  EXPECT_EQ(std::memcmp(image.tag, "ZEBA", 4), 0);
  EXPECT_EQ(image.kind, kind);
  ASSERT_EQ(image.size, bytes.size());
  if (!bytes.empty()) {
    EXPECT_EQ(std::memcmp(image.data, bytes.data(), bytes.size()), 0);
  }
}

TEST(UpdateDataSetTest, NewSetIsEmpty) {
  UpdateDataSet set;
  const std::int32_t kinds[] = {1, 2, 0, 3};
  for (std::size_t c = 0; c < 4; ++c) {
    ComponentImage image = set.ImageOf(static_cast<Component>(c));
    EXPECT_EQ(std::memcmp(image.tag, "ZEBA", 4), 0);
    EXPECT_EQ(image.kind, kinds[c]);
    EXPECT_EQ(image.size, 0u);
    EXPECT_EQ(image.data, nullptr);
    EXPECT_EQ(set.VersionOf(static_cast<Component>(c)), "");
  }
  EXPECT_EQ(set.GetFirmApplImage().kind, 0);
  EXPECT_EQ(set.GetFirmBootImage().kind, 3);
}

TEST(LoadPackageTest, LoadsSplitsAndVerifies) {
  for (std::int32_t seed : {20261211, -7, 0}) {
    ScratchDir dir;
    auto parts = FourComponents();
    WriteFileBytes("DERadori.kx", StoredPackage(parts, seed));
    UpdateDataSet set;
    ASSERT_EQ(set.LoadPackage(), 1) << seed;
    EXPECT_EQ(set.VerifyChecksum(), 1);
    EXPECT_EQ(set.GetFpga1Version(), "1_0_0");
    EXPECT_EQ(set.GetFpga2Version(), "01_00_00");
    EXPECT_EQ(set.GetFirmApplVersion(), "2_3_4");
    EXPECT_EQ(set.GetFirmBootVersion(), "1_0_5");
    ExpectImage(set.GetFpga1Image(), 1, parts[0].image);
    ExpectImage(set.GetFpga2Image(), 2, parts[1].image);
    ExpectImage(set.GetFirmApplImage(), 0, parts[2].image);
    ExpectImage(set.GetFirmBootImage(), 3, parts[3].image);
    EXPECT_EQ(set.PackageSize(), 256u + 300 + 20 + 1000 + 7);
  }
}

// The images are views into the package as loaded, not copies of it; what an
// accessor returns is a descriptor the caller may change freely.
TEST(LoadPackageTest, ImagesAreViewsIntoThePackage) {
  ScratchDir dir;
  WriteFileBytes("DERadori.kx", StoredPackage(FourComponents(), 1));
  UpdateDataSet set;
  ASSERT_EQ(set.LoadPackage(), 1);
  ComponentImage a = set.GetFpga2Image();
  a.size = 99;
  EXPECT_NE(set.GetFpga2Image().size, a.size);
  EXPECT_EQ(set.GetFpga1Image().data, set.PackageImage() + 256);
  EXPECT_EQ(set.GetFpga2Image().data, set.PackageImage() + 256 + 300);
}

// A package large enough to be read in two halves at once, with a size that
// is no multiple of anything: every byte lands where it belongs and the sum
// of both halves is the package's.
TEST(LoadPackageTest, LargePackageLoadsWhole) {
  ScratchDir dir;
  FixturePackage parts = {{{"1_0_0", PatternBytes((3 << 20) + 1, 21)},
                           {"1_0_0", PatternBytes((2 << 20) + 77, 22)},
                           {"1_0_0", PatternBytes(1000, 23)},
                           {"1_0_0", PatternBytes(12345, 24)}}};
  WriteFileBytes("DERadori.kx", StoredPackage(parts, 20261211));
  UpdateDataSet set;
  ASSERT_EQ(set.LoadPackage(), 1);
  EXPECT_EQ(set.VerifyChecksum(), 1);
  ExpectImage(set.GetFpga1Image(), 1, parts[0].image);
  ExpectImage(set.GetFpga2Image(), 2, parts[1].image);
  ExpectImage(set.GetFirmApplImage(), 0, parts[2].image);
  ExpectImage(set.GetFirmBootImage(), 3, parts[3].image);
}

TEST(LoadPackageTest, EmptyHeaderOnlyPackage) {
  ScratchDir dir;
  WriteFileBytes("DERadori.kx", StoredPackage({}, 5));
  UpdateDataSet set;
  ASSERT_EQ(set.LoadPackage(), 1);
  EXPECT_EQ(set.VerifyChecksum(), 1);
  for (std::size_t c = 0; c < 4; ++c) EXPECT_EQ(set.ImageOf(static_cast<Component>(c)).size, 0u);

  // The same file with a non-zero checksum field fails verification.
  auto plain = PlainPackage(StoredPackage({}, 5));
  plain[144 + 6] = 0xF0;  // 1.0 as a double: 00 .. 00 F0 3F
  plain[144 + 7] = 0x3F;
  WriteFileBytes("DERadori.kx", StorePlain(plain, 5));
  ASSERT_EQ(set.LoadPackage(), 1);
  EXPECT_EQ(set.VerifyChecksum(), 0);
}

// Files that must not load, each for its reason, and the data set must keep
// all it had: versions, images, checksum and the package image.
TEST(LoadPackageTest, RejectsDamagedFilesAndKeepsTheSet) {
  auto good = StoredPackage(FourComponents(), 42);
  auto plain = PlainPackage(good);
  auto withSizes = [&](std::uint32_t s1, std::uint32_t s2) {
    auto p = plain;
    std::memcpy(p.data() + 128, &s1, 4);  // this host is little-endian, as the format
    std::memcpy(p.data() + 132, &s2, 4);
    return StorePlain(p, 42);
  };
  auto longer = good;
  longer.push_back(0);
  auto shorter = good;
  shorter.pop_back();
  // FPGA1 claims 0xFFFFFFFF bytes and FPGA2 the rest: in 32 bits the sizes
  // wrap around to the true length, which must not fool the length test.
  const std::uint32_t wrap = 300 + 20 + 1;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    PackageProblem problem;
  };
  const Case cases[] = {
      {"255 bytes", std::vector<std::uint8_t>(good.begin(), good.begin() + 255),
       PackageProblem::kShorterThanHeader},
      {"one byte longer", longer, PackageProblem::kLengthMismatch},
      {"one byte shorter", shorter, PackageProblem::kLengthMismatch},
      {"sizes wrap around 32 bits", withSizes(0xFFFFFFFFu, wrap), PackageProblem::kLengthMismatch},
      {"size larger than the file", withSizes(1u << 30, 20), PackageProblem::kLengthMismatch},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    FixturePackage first = {{{"9_9_9", PatternBytes(5, 9)}, {}, {}, {}}};
    WriteFileBytes("DERadori.kx", StoredPackage(first, 3));
    UpdateDataSet set;
    ASSERT_EQ(set.LoadPackage(), 1);
    const std::vector<std::uint8_t> image(set.PackageImage(),
                                          set.PackageImage() + set.PackageSize());
    WriteFileBytes("DERadori.kx", c.bytes);
    EXPECT_EQ(set.LoadPackage(), 0) << c.what;
    EXPECT_EQ(set.LoadPackageFrom("DERadori.kx").problem, c.problem) << c.what;
    EXPECT_EQ(set.LoadPackageFromMemory(c.bytes).problem, c.problem) << c.what;
    EXPECT_EQ(set.GetFpga1Version(), "9_9_9") << c.what;
    ExpectImage(set.GetFpga1Image(), 1, first[0].image);
    EXPECT_EQ(set.GetFpga2Image().size, 0u) << c.what;
    EXPECT_EQ(set.VerifyChecksum(), 1) << c.what;
    ASSERT_EQ(set.PackageSize(), image.size()) << c.what;
    EXPECT_EQ(std::vector<std::uint8_t>(set.PackageImage(), set.PackageImage() + set.PackageSize()),
              image)
        << c.what;
  }
}

TEST(LoadPackageTest, NoPackageFile) {
  ScratchDir dir;
  UpdateDataSet set;
  EXPECT_EQ(set.LoadPackage(), 0);
  EXPECT_EQ(set.PackageImage(), nullptr);
}

TEST(LoadPackageTest, SeedMustBeTakenBeforeUnscrambling) {
  // A reader that took the seed after unscrambling would use the scrambled
  // key bytes at 240..243 as the seed; with this seed those differ.
  ScratchDir dir;
  auto parts = FourComponents();
  WriteFileBytes("DERadori.kx", StoredPackage(parts, -2000000000));
  UpdateDataSet set;
  ASSERT_EQ(set.LoadPackage(), 1);
  EXPECT_EQ(set.VerifyChecksum(), 1);
  ExpectImage(set.GetFirmApplImage(), 0, parts[2].image);
}

TEST(VerifyChecksumTest, SmallestChangesAreCaught) {
  auto plain = PlainPackage(StoredPackage(FourComponents(), 8));
  double stored;
  std::memcpy(&stored, &plain[144], 8);

  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> change;
    int verifies;
  };
  const Case cases[] = {
      {"checksum one step of a double up",
       [&](auto& p) {
         double next = std::nextafter(stored, 1e300);
         std::memcpy(&p[144], &next, 8);
       },
       0},
      {"one image byte changed", [](auto& p) { p[300] ^= 0x01; }, 0},
      {"two image bytes swapped (a plain sum)", [](auto& p) { std::swap(p[256], p[257]); }, 1},
      {"a reserved header byte changed", [](auto& p) { p[200] = 0; }, 1},
      {"a version text changed", [](auto& p) { p[0] = '7'; }, 1},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    auto p = plain;
    c.change(p);
    WriteFileBytes("DERadori.kx", StorePlain(p, 8));
    UpdateDataSet set;
    ASSERT_EQ(set.LoadPackage(), 1) << c.what;
    EXPECT_EQ(set.VerifyChecksum(), c.verifies) << c.what;
  }
}

TEST(LoadPackageTest, SecondPackageReplacesOnlyWhatItCarries) {
  ScratchDir dir;
  auto parts = FourComponents();
  WriteFileBytes("DERadori.kx", StoredPackage(parts, 1));
  UpdateDataSet set;
  ASSERT_EQ(set.LoadPackage(), 1);
  const ComponentImage firstFpga2 = set.GetFpga2Image();
  FixturePackage second = {{{"3_0_0", PatternBytes(11, 7)}, {}, {"2_3_5", PatternBytes(4, 8)}, {}}};
  WriteFileBytes("DERadori.kx", StoredPackage(second, 2));
  ASSERT_EQ(set.LoadPackage(), 1);
  EXPECT_EQ(set.VerifyChecksum(), 1);
  ExpectImage(set.GetFpga1Image(), 1, second[0].image);
  EXPECT_EQ(set.GetFpga2Image().size, 0u);
  // The component the second package leaves out keeps its old image, and the
  // first package stays alive under it (a sanitizer build reads it here).
  EXPECT_EQ(set.GetFpga2Image().data, firstFpga2.data);
  EXPECT_EQ(std::vector<std::uint8_t>(firstFpga2.data, firstFpga2.data + firstFpga2.size),
            parts[1].image);
  EXPECT_EQ(set.GetFpga2Version(), "");
  ExpectImage(set.GetFirmApplImage(), 0, second[2].image);
  EXPECT_EQ(set.GetFirmBootImage().size, 0u);
}

}  // namespace
}  // namespace kx
