#include "updatedata/package_digest.h"

#include <algorithm>
#include <cstring>

#include "updatedata/byte_buffer.h"
#include "updatedata/key_stream.h"
#include "updatedata/package_writer.h"

namespace kx {

std::optional<Sha256Digest> StoredPackageDigest(const UpdateDataSet& data) {
  const std::size_t size = data.PackageSize();
  if (size == 0 || data.PackageImage() == nullptr) return std::nullopt;
  // The loader keeps only the unscrambled form; scrambling it again with the
  // same seed gives back the stored bytes exactly (the key stream is its own
  // inverse). A piece at a time, so the digest costs a small buffer, not a
  // second package; and only the runs that are recorded pay for it.
  const std::size_t pieceSize = std::min(size, package::kPieceSize);
  ByteBuffer piece = AllocateBytes(pieceSize);
  if (!piece) return std::nullopt;
  package::KeyStream stream(data.PackageSeed());
  Sha256 hash;
  for (std::size_t offset = 0; offset < size; offset += pieceSize) {
    const std::size_t length = std::min(pieceSize, size - offset);
    std::memcpy(piece.get(), data.PackageImage() + offset, length);
    stream.Apply(piece.get(), length);
    hash.Update({piece.get(), length});
  }
  return hash.Finish();
}

}  // namespace kx
