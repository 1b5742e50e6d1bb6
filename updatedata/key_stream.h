// The package's key stream as a generator that runs on from call to call,
// so a package can be scrambled or unscrambled piece by piece while each
// piece is still in the cache, and summed in the same pass.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kx::package {

// The block loops this build has; which of them a processor runs is found
// out once. kBest is the widest the processor runs.
enum class KeyStreamKernel : std::uint8_t { kBest, kPortable, kSse41, kAvx2, kAvx512 };

// True when this build has `kernel` and this processor runs it.
bool KernelRuns(KeyStreamKernel kernel);

// x <- x * 214013 + 2531011 (mod 2^32) for each offset from the seed on,
// key byte (x >> 16) & 0xFF. The pieces may have any lengths: the stream
// goes on where the last call stopped.
class KeyStream {
 public:
  explicit KeyStream(std::int32_t seed);
  // With a chosen block loop, which must run here (KernelRuns): for tests
  // and benchmarks that hold each against the others.
  KeyStream(std::int32_t seed, KeyStreamKernel kernel);

  // XORs the next `length` bytes of the stream into `bytes`.
  void Apply(std::uint8_t* bytes, std::size_t length);

  // Apply, and the sum of the bytes as they are afterwards (each 0 to 255):
  // unscrambling and summing a stored package in one pass.
  std::uint64_t ApplyThenSum(std::uint8_t* bytes, std::size_t length);

  // The sum of the bytes as they are before, then Apply: summing and
  // scrambling a plain package in one pass.
  std::uint64_t SumThenApply(std::uint8_t* bytes, std::size_t length);

  // Moves on `length` bytes without using them, in steps that grow with
  // the distance's bits: a stream can start anywhere in a package.
  void Skip(std::uint64_t length);

  // The bytes of the stream from the seed on.
  std::uint64_t Offset() const { return offset_; }

  // Bytes per block: the generator steps 64 interleaved states at once.
  static constexpr std::size_t kBlockSize = 64;

 private:
  enum class Sum : std::uint8_t { kNone, kBefore, kAfter };
  std::uint64_t Run(std::uint8_t* bytes, std::size_t length, Sum sum);
  std::uint8_t KeyAt(std::size_t inBlock) const;
  void NextBlock();

  // states_[r * 16 + j] makes the key byte at 4 * j + r of the current
  // block: each 32-bit word of a block takes its four key bytes from four
  // states that sit in the same lane of four vectors.
  alignas(64) std::array<std::uint32_t, kBlockSize> states_{};
  KeyStreamKernel kernel_;
  std::size_t inBlock_ = 0;  // bytes of the current block already used
  std::uint64_t offset_ = 0;
};

}  // namespace kx::package
