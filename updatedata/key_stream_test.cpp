/*
 * Holds KeyStream to a plain byte-by-byte run of the recurrence for every block loop this
 * processor runs. The pieces test checks that Apply, ApplyThenSum and SumThenApply give the same
 * bytes and sums whatever the split. The all-ones test pushes the vector loops' partial sums to
 * their limit. The Skip test checks that Skip lands where Apply would have.
 */
#include "updatedata/key_stream.h"

#include <numeric>
#include <vector>

#include <gtest/gtest.h>

namespace kx::package {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Every block loop this processor runs: each must give the stream the plain
// recurrence gives, whichever a machine ends up with.
std::vector<KeyStreamKernel> KernelsHere() {
  std::vector<KeyStreamKernel> kernels;
  for (KeyStreamKernel kernel : {KeyStreamKernel::kPortable, KeyStreamKernel::kSse41,
                                 KeyStreamKernel::kAvx2, KeyStreamKernel::kAvx512}) {
    // kPortable always passes, so the list is never empty.
    if (KernelRuns(kernel)) kernels.push_back(kernel);
  }
  return kernels;
}

Bytes SerialKeyStream(std::int32_t seed, std::size_t length) {
  Bytes keys(length);
  std::uint32_t x = static_cast<std::uint32_t>(seed);
  for (std::uint8_t& key : keys) {
    // Steps before taking a byte, as KeyStream's constructor does, so the first key byte comes
    // from one step past the seed.
    x = x * 214013u + 2531011u;
    key = static_cast<std::uint8_t>(x >> 16);
  }
  return keys;
}

Bytes Pattern(std::size_t length) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(i * 131 + i / 251);
  return bytes;
}

std::uint64_t Sum(const Bytes& bytes) {
  return std::accumulate(bytes.begin(), bytes.end(), std::uint64_t{0});
}

// Pieces that start and end on and off the block boundaries, long pieces that
// run many blocks, and empty ones: the stream goes on where it stopped.
TEST(KeyStreamPiecesTest, AnySplitGivesTheSerialStreamAndItsSums) {
  const std::vector<std::vector<std::size_t>> splits = {
      {0},
      {1},
      {63, 1, 64, 65},
      {64, 64},
      {5, 0, 200, 3, 4096 + 7},
      {100000},
      {127, 129, 70000},
      {256, 33333},
      {17, 17, 17, 17, 17},
  };
  for (KeyStreamKernel kernel : KernelsHere()) {
    for (std::int32_t seed : {0, -1, 20261211, INT32_MIN}) {
      for (const auto& split : splits) {
        const std::size_t total = std::accumulate(split.begin(), split.end(), std::size_t{0});
        const Bytes plain = Pattern(total);
        const Bytes keys = SerialKeyStream(seed, total);
        Bytes stored = plain;
        // The expected stored form is the plain bytes XORed with the serial keys.
        for (std::size_t i = 0; i < total; ++i) stored[i] ^= keys[i];

        // The ApplyThenSum copy starts scrambled, so its sum is taken over the unscrambled bytes,
        // while SumThenApply sums plain bytes before it scrambles them. Both sums therefore equal
        // Sum(plain).
        Bytes viaApply = plain, viaSumAfter = stored, viaSumBefore = plain;
        KeyStream apply(seed, kernel), after(seed, kernel), before(seed, kernel);
        std::uint64_t sumAfter = 0, sumBefore = 0;
        std::size_t at = 0;
        for (std::size_t piece : split) {
          apply.Apply(viaApply.data() + at, piece);
          sumAfter += after.ApplyThenSum(viaSumAfter.data() + at, piece);
          sumBefore += before.SumThenApply(viaSumBefore.data() + at, piece);
          at += piece;
        }
        SCOPED_TRACE(::testing::Message() << "kernel " << static_cast<int>(kernel) << " seed "
                                          << seed << " total " << total);
        EXPECT_EQ(viaApply, stored);
        EXPECT_EQ(viaSumAfter, plain);
        EXPECT_EQ(viaSumBefore, stored);
        EXPECT_EQ(sumAfter, Sum(plain));
        EXPECT_EQ(sumBefore, Sum(plain));
        EXPECT_EQ(apply.Offset(), total);
      }
    }
  }
}

// 0xFF everywhere is the largest sum: the partial sums inside a block loop
// must not overflow over a long run.
TEST(KeyStreamPiecesTest, SumsOfAllOnesAreExact) {
  // 2^20 + 3 bytes is 16384 blocks, far more than the 128 blocks a vector loop sums before it
  // folds its 16-bit halves, plus 3 bytes left for the byte-by-byte path.
  const std::size_t length = (1 << 20) + 3;
  for (KeyStreamKernel kernel : KernelsHere()) {
    Bytes ones(length, 0xFF);
    EXPECT_EQ(KeyStream(7, kernel).SumThenApply(ones.data(), length), 255u * length);
    EXPECT_EQ(KeyStream(7, kernel).ApplyThenSum(ones.data(), length), 255u * length);
    // Each stream starts from the same seed, so the second pass XORs the same keys and restores
    // every 0xFF.
    EXPECT_EQ(ones, Bytes(length, 0xFF));
  }
}

TEST(KeyStreamPiecesTest, SkipMovesOnAsApplyWould) {
  // A skip of 63 leaves the stream one byte short of a block, so the Apply that follows takes one
  // byte singly before it runs whole blocks.
  for (std::size_t skipped : {0u, 1u, 63u, 64u, 256u, 1000u, 1u << 20, 12345677u}) {
    const Bytes keys = SerialKeyStream(99, skipped + 300);
    KeyStream stream(99);
    stream.Skip(skipped);
    Bytes zeros(300, 0);
    stream.Apply(zeros.data(), zeros.size());
    EXPECT_EQ(zeros, Bytes(keys.begin() + static_cast<std::ptrdiff_t>(skipped), keys.end()))
        << skipped;
  }
}

}  // namespace
}  // namespace kx::package
