#include "updatedata/package_digest.h"

#include <cstring>

#include "updatedata/byte_buffer.h"
#include "updatedata/package_format.h"

namespace kx {

std::optional<Sha256Digest> StoredPackageDigest(const UpdateDataSet& data) {
  const std::size_t size = data.PackageSize();
  if (size == 0 || data.PackageImage() == nullptr) return std::nullopt;
  // The loader keeps only the unscrambled form; scrambling a copy again with
  // the same seed gives back the stored bytes exactly (the key stream is its
  // own inverse). Hashing while loading would cost every load; this costs
  // only the runs that are recorded.
  ByteBuffer stored = AllocateBytes(size);
  if (!stored) return std::nullopt;
  std::memcpy(stored.get(), data.PackageImage(), size);
  package::ApplyKeyStream(stored.get(), data.PackageSeed(), size);
  return Sha256Of({stored.get(), size});
}

}  // namespace kx
