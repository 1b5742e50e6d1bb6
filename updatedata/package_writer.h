// Writing a package in memory in one pass: the plain bytes of each image go
// straight to their place in the stored package, and each piece is summed
// and scrambled as soon as it is there, while it is still in the cache.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "updatedata/byte_buffer.h"
#include "updatedata/component.h"
#include "updatedata/key_stream.h"

namespace kx::package {

// A stored (scrambled) package in memory.
struct StoredPackage {
  ByteBuffer bytes;
  std::size_t size = 0;
  std::span<const std::uint8_t> Bytes() const { return {bytes.get(), size}; }
};

// What a package will hold per component, in component order; size 0 leaves
// a component out.
struct ComponentLayout {
  std::string version;
  std::uint32_t size = 0;
};
using PackageLayout = std::array<ComponentLayout, kComponentCount>;

enum class WriteProblem : std::uint8_t {
  kNone,
  kVersionTooLong,  // a present component's version text does not fit its field
  kNoMemory,
};

// Begin, then put the images' bytes in component order (Copy, or write at
// Next() and Seal), then Finish. Nothing is filled only to be overwritten:
// the header is made once, at the end, when the checksum is known.
class PackageWriter {
 public:
  PackageWriter(const PackageLayout& layout, std::int32_t seed);

  // Allocates the package; kNone, or why there is none to fill.
  WriteProblem Begin();

  // Where the next image bytes go, and how many are still to come.
  std::uint8_t* Next() { return stored_.bytes.get() + filled_; }
  std::size_t Room() const { return stored_.size - filled_; }

  // The next `length` bytes at Next() are in place: sums and scrambles them.
  void Seal(std::size_t length);

  // Copies `bytes` to Next() and seals them, a cache-sized piece at a time.
  void Copy(std::span<const std::uint8_t> bytes);

  // The stored package, once every image byte is in (Room() == 0).
  StoredPackage Finish();

 private:
  PackageLayout layout_;
  std::int32_t seed_;
  KeyStream stream_;
  StoredPackage stored_;
  std::size_t filled_ = 0;
  std::uint64_t sum_ = 0;
};

// One component of a package to encode; an empty image leaves it out.
struct Entry {
  std::string version;
  std::span<const std::uint8_t> image;
};

// The stored form of a package holding `entries` in component order with
// `seed`, as a vector (tests, tools). False, with `out` untouched, when a
// present component's version text is longer than kMaxVersionLength, an
// image is larger than a size field holds, or memory runs out.
bool EncodePackage(const std::array<Entry, kComponentCount>& entries, std::int32_t seed,
                   std::vector<std::uint8_t>& out);

// Bytes a piece: small enough to stay in the cache between putting it in
// place and scrambling it.
inline constexpr std::size_t kPieceSize = 128 * 1024;

}  // namespace kx::package
