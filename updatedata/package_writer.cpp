/*
 * Builds a stored package in one buffer. Begin sizes and allocates the header plus every present
 * image. Copy, or a write at Next() followed by Seal, places image bytes after the header; each
 * piece is summed and scrambled with a key stream that has already skipped the header's length.
 * Finish encodes the header with that sum, scrambles it with a fresh stream from the same seed,
 * and stores the seed over it. Calls must go Begin, then the images in component order, then
 * Finish.
 */
#include "updatedata/package_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "updatedata/package_format.h"

namespace kx::package {

PackageWriter::PackageWriter(const PackageLayout& layout, std::int32_t seed)
    : layout_(layout), seed_(seed), stream_(seed) {}

WriteProblem PackageWriter::Begin() {
  std::uint64_t length = kHeaderSize;
  for (const ComponentLayout& component : layout_) {
    // A component of size 0 is left out, so its version text is not checked and may be of any
    // length.
    if (component.size != 0 && component.version.size() > kMaxVersionLength) {
      return WriteProblem::kVersionTooLong;
    }
    length += component.size;
  }
  // The uint32 sizes always add up within uint64, but on a 32-bit size_t the total may not fit;
  // that is reported as kNoMemory.
  if (length > std::numeric_limits<std::size_t>::max()) return WriteProblem::kNoMemory;
  stored_.bytes = AllocateBytes(static_cast<std::size_t>(length));
  if (!stored_.bytes) return WriteProblem::kNoMemory;
  stored_.size = static_cast<std::size_t>(length);
  // The header is scrambled last, once its checksum is known; the images'
  // key stream starts where the header's ends.
  filled_ = kHeaderSize;
  stream_.Skip(kHeaderSize);
  return WriteProblem::kNone;
}

void PackageWriter::Seal(std::size_t length) {
  sum_ += stream_.SumThenApply(Next(), length);
  filled_ += length;
}

void PackageWriter::Copy(std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const std::size_t piece = std::min(bytes.size(), kPieceSize);
    std::memcpy(Next(), bytes.data(), piece);
    Seal(piece);
    bytes = bytes.subspan(piece);
  }
}

StoredPackage PackageWriter::Finish() {
  Header header;
  for (std::size_t c = 0; c < kComponentCount; ++c) {
    if (layout_[c].size != 0) header.versions[c] = layout_[c].version;
    header.sizes[c] = layout_[c].size;
  }
  // Every partial sum is a whole number below 2^53, so the double is exact.
  header.checksum = static_cast<double>(sum_);
  std::uint8_t* const plain = stored_.bytes.get();
  EncodeHeader(header, plain);
  KeyStream(seed_).Apply(plain, kHeaderSize);
  // Stored over its scrambled bytes: a reader takes the seed first.
  StoreSeed(plain, seed_);
  filled_ = 0;
  return std::move(stored_);
}

bool EncodePackage(const std::array<Entry, kComponentCount>& entries, std::int32_t seed,
                   std::vector<std::uint8_t>& out) {
  PackageLayout layout;
  for (std::size_t c = 0; c < kComponentCount; ++c) {
    // An image too large for a uint32 size field is refused before anything is allocated.
    if (entries[c].image.size() > 0xFFFFFFFFu) return false;
    layout[c] = {entries[c].version, static_cast<std::uint32_t>(entries[c].image.size())};
  }
  PackageWriter writer(layout, seed);
  if (writer.Begin() != WriteProblem::kNone) return false;
  for (const Entry& entry : entries) writer.Copy(entry.image);
  const StoredPackage stored = writer.Finish();
  try {
    out.assign(stored.bytes.get(), stored.bytes.get() + stored.size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

}  // namespace kx::package
