// UpdateDataSet's reading side of the package file.
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <new>

#include "platform/file_io.h"
#include "platform/file_search.h"
#include "updatedata/key_stream.h"
#include "updatedata/package_format.h"
#include "updatedata/package_writer.h"
#include "updatedata/update_data_set.h"

namespace kx {
namespace {

// The length test, made from the stored header alone: the seed is the one
// field stored unscrambled, and the key stream's first 256 bytes unscramble
// the header whatever follows it.
PackageLoad CheckStoredHeader(const std::uint8_t* storedHeader, std::uint64_t size) {
  PackageLoad load;
  load.fileSize = size;
  std::uint8_t plain[package::kHeaderSize];
  std::memcpy(plain, storedHeader, sizeof plain);
  package::ApplyKeyStream(plain, package::StoredSeed(storedHeader), sizeof plain);
  load.statedSize = package::DecodeHeader(plain).ExpectedFileSize();
  if (load.statedSize != size) load.problem = PackageProblem::kLengthMismatch;
  return load;
}

}  // namespace

std::string DescribePackageLoad(const PackageLoad& load) {
  switch (load.problem) {
    case PackageProblem::kNone:
      return "loaded";
    case PackageProblem::kCannotRead:
      return platform::DescribeFileStatus(load.file);
    case PackageProblem::kShorterThanHeader:
      return std::to_string(load.fileSize) + " bytes, shorter than the 256-byte header";
    case PackageProblem::kLengthMismatch:
      return std::to_string(load.fileSize) +
             " bytes, but its header states 256 + sizes = " + std::to_string(load.statedSize);
    case PackageProblem::kNoMemory:
      return "not enough memory to hold it";
  }
  return "does not load";
}

std::string ReasonOf(const std::string& path, const PackageLoad& load) {
  switch (load.problem) {
    case PackageProblem::kNone:
      return {};
    case PackageProblem::kCannotRead:
      if (load.file.problem == platform::FileProblem::kNotFound) return "no package file " + path;
      return "cannot read " + path + ": " + DescribePackageLoad(load);
    default:
      return path + ": " + DescribePackageLoad(load);
  }
}

std::string ReasonOf(const std::string& path, const ChecksumCheck& check) {
  if (!check.loaded) return path + ": no package loaded to test";
  if (check.matches) return {};
  char text[160];
  std::snprintf(text, sizeof text, "checksum test failed: stored %.0f, images sum to %.0f",
                check.stored, check.computed);
  return path + ": " + text;
}

int UpdateDataSet::Scramble(std::uint8_t* buffer, std::int32_t seed, std::uint32_t length) {
  package::ApplyKeyStream(buffer, seed, length);
  return 1;
}

int UpdateDataSet::LoadPackage() {
  const PackageLoad load = LoadPackageHere();
  // The file's own refusals are told where it is opened.
  if (load.problem != PackageProblem::kNone && load.problem != PackageProblem::kCannotRead) {
    platform::ReportFileRefusal(load.path, DescribePackageLoad(load), platform::FileUse::kUse);
  }
  return load ? 1 : 0;
}

PackageLoad UpdateDataSet::LoadPackageHere() {
  auto found = platform::FindFirstMatch(kPackageFileName);
  if (!found) {
    PackageLoad load;
    load.problem = PackageProblem::kCannotRead;
    load.file = {platform::FileProblem::kNotFound, 0, platform::FileType::kUnknown};
    load.path = kPackageFileName;
    return load;
  }
  return LoadPackageFrom(found->name);
}

PackageLoad UpdateDataSet::LoadPackageFrom(const std::string& path) {
  PackageLoad load = ReadPackage(path);
  load.path = path;
  return load;
}

PackageLoad UpdateDataSet::ReadPackage(const std::string& path) {
  PackageLoad load;
  platform::ReadOnlyFile file(path);
  if (!file.IsOpen()) {
    load.problem = PackageProblem::kCannotRead;
    load.file = file.Status();
    return load;
  }
  load.fileSize = file.Size();
  if (load.fileSize < package::kHeaderSize) {
    load.problem = PackageProblem::kShorterThanHeader;
    return load;
  }

  std::uint8_t header[package::kHeaderSize];
  if (platform::FileStatus read = file.ReadExactly(header, sizeof header); !read) {
    load.problem = PackageProblem::kCannotRead;
    load.file = read;
    return load;
  }
  load = CheckStoredHeader(header, file.Size());
  if (!load) return load;

  // Only now is the rest worth memory: the header states exactly this
  // length, which is at most kMaxPackageSize.
  const std::size_t size = static_cast<std::size_t>(load.fileSize);
  ByteBuffer bytes = AllocateBytes(size);
  if (!bytes) {
    load.problem = PackageProblem::kNoMemory;
    return load;
  }
  // Each piece is unscrambled and summed right after it is read, while it
  // is still in the cache: the package crosses memory once.
  const std::int32_t seed = package::StoredSeed(header);
  package::KeyStream stream(seed);
  std::memcpy(bytes.get(), header, sizeof header);
  stream.Apply(bytes.get(), sizeof header);
  std::uint64_t sum = 0;
  for (std::size_t offset = sizeof header; offset < size;) {
    const std::size_t piece = std::min(size - offset, package::kPieceSize);
    if (platform::FileStatus read = file.ReadExactly(bytes.get() + offset, piece); !read) {
      load.problem = PackageProblem::kCannotRead;
      load.file = read;
      return load;
    }
    sum += stream.ApplyThenSum(bytes.get() + offset, piece);
    offset += piece;
  }
  PackageLoad taken = TakePlainPackage(std::move(bytes), size, seed, sum);
  taken.fileSize = load.fileSize;
  taken.statedSize = load.statedSize;
  return taken;
}

PackageLoad UpdateDataSet::LoadPackageFromMemory(std::span<const std::uint8_t> stored) {
  PackageLoad load;
  load.fileSize = stored.size();
  if (stored.size() < package::kHeaderSize) {
    load.problem = PackageProblem::kShorterThanHeader;
    return load;
  }
  load = CheckStoredHeader(stored.data(), stored.size());
  if (!load) return load;
  ByteBuffer copy = AllocateBytes(stored.size());
  if (!copy) {
    load.problem = PackageProblem::kNoMemory;
    return load;
  }
  const std::int32_t seed = package::StoredSeed(stored.data());
  package::KeyStream stream(seed);
  std::uint64_t sum = 0;
  for (std::size_t offset = 0; offset < stored.size();) {
    const std::size_t piece = std::min(stored.size() - offset, package::kPieceSize);
    std::memcpy(copy.get() + offset, stored.data() + offset, piece);
    if (offset == 0) {
      // The header is not summed: only what follows it is image bytes.
      stream.Apply(copy.get(), package::kHeaderSize);
      sum += stream.ApplyThenSum(copy.get() + package::kHeaderSize, piece - package::kHeaderSize);
    } else {
      sum += stream.ApplyThenSum(copy.get() + offset, piece);
    }
    offset += piece;
  }
  PackageLoad taken = TakePlainPackage(std::move(copy), stored.size(), seed, sum);
  taken.fileSize = load.fileSize;
  taken.statedSize = load.statedSize;
  return taken;
}

PackageLoad UpdateDataSet::LoadPackageFromMemory(package::StoredPackage stored) {
  PackageLoad load;
  load.fileSize = stored.size;
  if (stored.size < package::kHeaderSize) {
    load.problem = PackageProblem::kShorterThanHeader;
    return load;
  }
  load = CheckStoredHeader(stored.bytes.get(), stored.size);
  if (!load) return load;
  // Unscrambled where it lies: the package is taken, not copied.
  const std::int32_t seed = package::StoredSeed(stored.bytes.get());
  package::KeyStream stream(seed);
  stream.Apply(stored.bytes.get(), package::kHeaderSize);
  const std::uint64_t sum = stream.ApplyThenSum(stored.bytes.get() + package::kHeaderSize,
                                                stored.size - package::kHeaderSize);
  PackageLoad taken = TakePlainPackage(std::move(stored.bytes), stored.size, seed, sum);
  taken.fileSize = load.fileSize;
  taken.statedSize = load.statedSize;
  return taken;
}

PackageLoad UpdateDataSet::TakePlainPackage(ByteBuffer plain, std::size_t size, std::int32_t seed,
                                            std::uint64_t imageSum) {
  PackageLoad load;
  const package::Header header = package::DecodeHeader(plain.get());
  // The images are views into the package, which lives as long as any of
  // them is in use. Made before the data set is touched, so that running
  // out of memory here leaves it whole.
  SharedBytes package;
  try {
    package = SharedBytes(std::move(plain));
  } catch (const std::bad_alloc&) {
    load.problem = PackageProblem::kNoMemory;
    return load;
  }

  std::size_t offset = package::kHeaderSize;
  for (std::size_t c = 0; c < kComponentCount; ++c) {
    m_versions[c] = header.versions[c];
    m_images[c].size = header.sizes[c];
    // A component the new package leaves empty keeps its old image, and
    // with it the older package; with size 0 nobody reads it.
    if (header.sizes[c] == 0) continue;
    m_images[c].data = package.get() + offset;
    m_holders[c] = package;
    offset += header.sizes[c];
  }
  m_storedChecksum = header.checksum;
  m_package = std::move(package);
  m_packageSize = size;
  m_packageSeed = seed;
  m_imageSum = imageSum;
  return load;
}

ChecksumCheck UpdateDataSet::CheckChecksum() const {
  ChecksumCheck check;
  std::uint64_t imageBytes = 0;
  for (const ComponentImage& image : m_images) imageBytes += image.size;
  if (!m_package || package::kHeaderSize + imageBytes > m_packageSize) return check;
  check.loaded = true;
  check.stored = m_storedChecksum;
  // Summed while the package was unscrambled: the bytes have not changed since.
  check.computed = static_cast<double>(m_imageSum);
  check.matches = check.computed == check.stored;
  return check;
}

}  // namespace kx
