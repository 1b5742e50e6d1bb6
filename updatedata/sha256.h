// SHA-256 (FIPS 180-4), for the digest of an update package that the update
// history keeps: the same hex text `sha256sum` prints for the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kx {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Feeds bytes in pieces of any size; Finish pads, gives the digest and
// starts afresh, so one object can hash several messages in turn.
class Sha256 {
 public:
  Sha256() { Reset(); }
  void Reset();
  void Update(std::span<const std::uint8_t> bytes);
  Sha256Digest Finish();

 private:
  void Compress(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_{};
  std::array<std::uint8_t, 64> block_{};
  std::size_t blockUsed_ = 0;
  std::uint64_t totalBytes_ = 0;
};

Sha256Digest Sha256Of(std::span<const std::uint8_t> bytes);

// 64 lower-case hex digits.
std::string HexDigest(const Sha256Digest& digest);

}  // namespace kx
