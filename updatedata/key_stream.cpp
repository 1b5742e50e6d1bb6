#include "updatedata/key_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kx::package {
namespace {

static_assert(std::endian::native == std::endian::little,
              "the block kernel reads four key bytes as one little-endian word");

constexpr std::uint32_t kMultiplier = 214013;
constexpr std::uint32_t kIncrement = 2531011;
constexpr std::size_t kBlock = KeyStream::kBlockSize;
constexpr std::size_t kWords = kBlock / 4;

struct Jump {
  std::uint32_t multiplier;
  std::uint32_t increment;
};

// `steps` steps of the recurrence as one: x * a^steps + c * (a^(steps-1) + ... + 1).
constexpr Jump JumpOf(std::size_t steps) {
  std::uint32_t a = 1, c = 0;
  for (std::size_t i = 0; i < steps; ++i) {
    a = a * kMultiplier;
    c = c * kMultiplier + kIncrement;
  }
  return {a, c};
}

// Every state moves on by one block at a time.
constexpr Jump kBlockJump = JumpOf(kBlock);

enum class SumMode { kNone, kBefore, kAfter };

// Runs whole blocks: `blocks` of them from `bytes`, with the states laid out
// as KeyStream keeps them. Returns the byte sum the mode asks for.
//
// Written with the compiler's vector types, `Bytes` bytes a vector: the four
// states of each word sit in the same lane of four vectors, so the key word
// is put together with shifts and masks, lane by lane, with no shuffles.
// Byte sums go two to a 32-bit lane (bytes 0 and 2, bytes 1 and 3), in
// 16-bit halves that cannot overflow within kSumBlocks blocks.
#if defined(__GNUC__)
constexpr std::size_t kSumBlocks = 65535 / (2 * 255);

template <std::size_t Bytes, SumMode Mode>
__attribute__((always_inline)) inline std::uint64_t RunBlocks(std::uint32_t* states,
                                                              std::uint8_t* bytes,
                                                              std::size_t blocks) {
  typedef std::uint32_t Vector __attribute__((vector_size(Bytes)));
  constexpr std::size_t kVectors = kBlock / Bytes;  // per block and per key byte position
  constexpr std::size_t kLanes = Bytes / 4;
  Vector s[4][kVectors];
  std::memcpy(s, states, sizeof s);

  std::uint64_t total = 0;
  while (blocks > 0) {
    const std::size_t run = std::min(blocks, kSumBlocks);
    blocks -= run;
    Vector sums[kVectors] = {};
    for (std::size_t b = 0; b < run; ++b, bytes += kBlock) {
#pragma GCC unroll 4
      for (std::size_t v = 0; v < kVectors; ++v) {
        const Vector key = ((s[0][v] >> 16) & 0xFFu) | ((s[1][v] >> 8) & 0xFF00u) |
                           (s[2][v] & 0xFF0000u) | ((s[3][v] << 8) & 0xFF000000u);
        Vector word;
        std::memcpy(&word, bytes + v * Bytes, Bytes);
        if constexpr (Mode == SumMode::kBefore) {
          sums[v] += (word & 0x00FF00FFu) + ((word >> 8) & 0x00FF00FFu);
        }
        word ^= key;
        if constexpr (Mode == SumMode::kAfter) {
          sums[v] += (word & 0x00FF00FFu) + ((word >> 8) & 0x00FF00FFu);
        }
        std::memcpy(bytes + v * Bytes, &word, Bytes);
#pragma GCC unroll 4
        for (std::size_t r = 0; r < 4; ++r) {
          s[r][v] = s[r][v] * kBlockJump.multiplier + kBlockJump.increment;
        }
      }
    }
    if constexpr (Mode != SumMode::kNone) {
      for (std::size_t v = 0; v < kVectors; ++v) {
        for (std::size_t lane = 0; lane < kLanes; ++lane) {
          total += (sums[v][lane] & 0xFFFFu) + (sums[v][lane] >> 16);
        }
      }
    }
  }
  std::memcpy(states, s, sizeof s);
  return total;
}

using Kernel = std::uint64_t (*)(std::uint32_t*, std::uint8_t*, std::size_t);

// 32-bit Windows promises a stack aligned to 4 bytes only: the vector
// kernels realign theirs on entry.
#if defined(_WIN32) && defined(__i386__)
#define KX_ALIGN_STACK __attribute__((force_align_arg_pointer))
#else
#define KX_ALIGN_STACK
#endif

template <SumMode Mode>
KX_ALIGN_STACK std::uint64_t Portable(std::uint32_t* states, std::uint8_t* bytes,
                                      std::size_t blocks) {
  return RunBlocks<16, Mode>(states, bytes, blocks);
}

#if defined(__x86_64__) || defined(__i386__)
// SSE2 has no 32-bit lane multiply; SSE4.1 does. Wider vectors only where
// the compiler keeps its stack aligned for them: GCC on Windows does not
// align spilled 32-byte vectors, so there the widest kernel is SSE4.1's.
template <SumMode Mode>
KX_ALIGN_STACK __attribute__((target("sse4.1"))) std::uint64_t Sse41(std::uint32_t* states,
                                                                     std::uint8_t* bytes,
                                                                     std::size_t blocks) {
  return RunBlocks<16, Mode>(states, bytes, blocks);
}
#if !defined(_WIN32)
template <SumMode Mode>
__attribute__((target("avx2"))) std::uint64_t Avx2(std::uint32_t* states, std::uint8_t* bytes,
                                                   std::size_t blocks) {
  return RunBlocks<32, Mode>(states, bytes, blocks);
}
template <SumMode Mode>
__attribute__((target("avx512f"))) std::uint64_t Avx512(std::uint32_t* states, std::uint8_t* bytes,
                                                        std::size_t blocks) {
  return RunBlocks<64, Mode>(states, bytes, blocks);
}
#endif
#endif

bool Runs(KeyStreamKernel kernel) {
  switch (kernel) {
    case KeyStreamKernel::kBest:
    case KeyStreamKernel::kPortable:
      return true;
#if defined(__x86_64__) || defined(__i386__)
    case KeyStreamKernel::kSse41:
      return __builtin_cpu_supports("sse4.1");
#if !defined(_WIN32)
    case KeyStreamKernel::kAvx2:
      return __builtin_cpu_supports("avx2");
    case KeyStreamKernel::kAvx512:
      return __builtin_cpu_supports("avx512f");
#endif
#endif
    default:
      return false;
  }
}

template <SumMode Mode>
Kernel KernelOf(KeyStreamKernel kernel) {
  switch (kernel) {
#if defined(__x86_64__) || defined(__i386__)
    case KeyStreamKernel::kSse41:
      return Sse41<Mode>;
#if !defined(_WIN32)
    case KeyStreamKernel::kAvx2:
      return Avx2<Mode>;
    case KeyStreamKernel::kAvx512:
      return Avx512<Mode>;
#endif
#endif
    default:
      return Portable<Mode>;
  }
}

// The widest block loop this processor runs, found once.
KeyStreamKernel Best() {
  static const KeyStreamKernel best = [] {
    for (KeyStreamKernel kernel :
         {KeyStreamKernel::kAvx512, KeyStreamKernel::kAvx2, KeyStreamKernel::kSse41}) {
      if (Runs(kernel)) return kernel;
    }
    return KeyStreamKernel::kPortable;
  }();
  return best;
}

template <SumMode Mode>
std::uint64_t Blocks(KeyStreamKernel kernel, std::uint32_t* states, std::uint8_t* bytes,
                     std::size_t blocks) {
  return KernelOf<Mode>(kernel)(states, bytes, blocks);
}

#else  // no vector extensions: one state after another

bool Runs(KeyStreamKernel kernel) {
  return kernel == KeyStreamKernel::kBest || kernel == KeyStreamKernel::kPortable;
}

KeyStreamKernel Best() { return KeyStreamKernel::kPortable; }

template <SumMode Mode>
std::uint64_t Blocks(KeyStreamKernel, std::uint32_t* states, std::uint8_t* bytes,
                     std::size_t blocks) {
  std::uint64_t total = 0;
  for (std::size_t b = 0; b < blocks; ++b, bytes += kBlock) {
    for (std::size_t i = 0; i < kBlock; ++i) {
      std::uint32_t& state = states[(i % 4) * kWords + i / 4];
      if (Mode == SumMode::kBefore) total += bytes[i];
      bytes[i] ^= static_cast<std::uint8_t>(state >> 16);
      if (Mode == SumMode::kAfter) total += bytes[i];
      state = state * kBlockJump.multiplier + kBlockJump.increment;
    }
  }
  return total;
}

#endif

}  // namespace

bool KernelRuns(KeyStreamKernel kernel) { return Runs(kernel); }

KeyStream::KeyStream(std::int32_t seed) : KeyStream(seed, KeyStreamKernel::kBest) {}

KeyStream::KeyStream(std::int32_t seed, KeyStreamKernel kernel)
    : kernel_(kernel == KeyStreamKernel::kBest || !Runs(kernel) ? Best() : kernel) {
  std::uint32_t x = static_cast<std::uint32_t>(seed);
  for (std::size_t i = 0; i < kBlock; ++i) {
    x = x * kMultiplier + kIncrement;
    states_[(i % 4) * kWords + i / 4] = x;
  }
}

std::uint8_t KeyStream::KeyAt(std::size_t inBlock) const {
  return static_cast<std::uint8_t>(states_[(inBlock % 4) * kWords + inBlock / 4] >> 16);
}

void KeyStream::NextBlock() {
  for (std::uint32_t& state : states_) {
    state = state * kBlockJump.multiplier + kBlockJump.increment;
  }
  inBlock_ = 0;
}

std::uint64_t KeyStream::Run(std::uint8_t* bytes, std::size_t length, Sum sum) {
  std::uint64_t total = 0;
  offset_ += length;
  // One byte at a time up to a block boundary, whole blocks, then the rest.
  auto single = [&](std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, ++bytes, ++inBlock_) {
      if (sum == Sum::kBefore) total += *bytes;
      *bytes ^= KeyAt(inBlock_);
      if (sum == Sum::kAfter) total += *bytes;
    }
    length -= count;
    if (inBlock_ == kBlock) NextBlock();
  };
  if (inBlock_ != 0) single(std::min(length, kBlock - inBlock_));
  if (const std::size_t blocks = length / kBlock; blocks > 0) {
    switch (sum) {
      case Sum::kNone:
        Blocks<SumMode::kNone>(kernel_, states_.data(), bytes, blocks);
        break;
      case Sum::kBefore:
        total += Blocks<SumMode::kBefore>(kernel_, states_.data(), bytes, blocks);
        break;
      case Sum::kAfter:
        total += Blocks<SumMode::kAfter>(kernel_, states_.data(), bytes, blocks);
        break;
    }
    bytes += blocks * kBlock;
    length -= blocks * kBlock;
  }
  if (length > 0) single(length);
  return total;
}

void KeyStream::Skip(std::uint64_t length) {
  offset_ += length;
  length += inBlock_;
  // Whole blocks in one jump, made by squaring: x -> x * a + c, applied
  // twice, is x -> x * a^2 + c * (a + 1).
  Jump total{1, 0};
  Jump step = kBlockJump;
  for (std::uint64_t blocks = length / kBlock; blocks != 0; blocks >>= 1) {
    if (blocks & 1)
      total = {total.multiplier * step.multiplier,
               total.increment * step.multiplier + step.increment};
    step = {step.multiplier * step.multiplier, step.increment * step.multiplier + step.increment};
  }
  for (std::uint32_t& state : states_) state = state * total.multiplier + total.increment;
  inBlock_ = static_cast<std::size_t>(length % kBlock);
}

void KeyStream::Apply(std::uint8_t* bytes, std::size_t length) { Run(bytes, length, Sum::kNone); }

std::uint64_t KeyStream::ApplyThenSum(std::uint8_t* bytes, std::size_t length) {
  return Run(bytes, length, Sum::kAfter);
}

std::uint64_t KeyStream::SumThenApply(std::uint8_t* bytes, std::size_t length) {
  return Run(bytes, length, Sum::kBefore);
}

}  // namespace kx::package
