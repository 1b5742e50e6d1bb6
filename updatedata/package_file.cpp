// UpdateDataSet's reading side of the package file.
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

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

struct BodyRead {
  platform::FileStatus status;
  std::uint64_t sum = 0;  // of the unscrambled bytes
};

// Reads bytes [begin, end) of the package into the same place of `bytes`,
// each piece unscrambled and summed right after it is read, while it is
// still in the cache: the package crosses memory once.
BodyRead ReadRange(const platform::ReadOnlyFile& file, std::int32_t seed, std::uint8_t* bytes,
                   std::size_t begin, std::size_t end) {
  package::KeyStream stream(seed);
  stream.Skip(begin);
  BodyRead range;
  for (std::size_t offset = begin; offset < end;) {
    const std::size_t piece = std::min(end - offset, package::kPieceSize);
    range.status = file.ReadExactlyAt(offset, bytes + offset, piece);
    if (!range.status) return range;
    range.sum += stream.ApplyThenSum(bytes + offset, piece);
    offset += piece;
  }
  return range;
}

// Bodies from this size on are read in two halves at once where there is a
// second core: copying out of the page cache and unscrambling both run at
// one core's pace, well below the memory's.
constexpr std::size_t kTwoHalvesFrom = 4u << 20;

// Everything after the header, unscrambled, with its sum.
BodyRead ReadBody(const platform::ReadOnlyFile& file, std::int32_t seed, std::uint8_t* bytes,
                  std::size_t size) {
  const std::size_t begin = package::kHeaderSize;
  if (size - begin < kTwoHalvesFrom || std::thread::hardware_concurrency() < 2) {
    return ReadRange(file, seed, bytes, begin, size);
  }
  const std::size_t middle = begin + (size - begin) / 2 / package::kPieceSize * package::kPieceSize;
  BodyRead second;
  std::thread helper;
  try {
    helper = std::thread([&] { second = ReadRange(file, seed, bytes, middle, size); });
  } catch (const std::system_error&) {
    return ReadRange(file, seed, bytes, begin, size);  // no thread to be had: one after the other
  }
  BodyRead first = ReadRange(file, seed, bytes, begin, middle);
  helper.join();
  if (!first.status) return first;
  if (!second.status) return second;
  first.sum += second.sum;
  return first;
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
  const std::int32_t seed = package::StoredSeed(header);
  std::memcpy(bytes.get(), header, sizeof header);
  package::KeyStream(seed).Apply(bytes.get(), sizeof header);
  const BodyRead body = ReadBody(file, seed, bytes.get(), size);
  if (!body.status) {
    platform::ReportFileRefusal(path, body.status, platform::FileUse::kRead);
    load.problem = PackageProblem::kCannotRead;
    load.file = body.status;
    return load;
  }
  PackageLoad taken = TakePlainPackage(std::move(bytes), size, seed, body.sum);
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
