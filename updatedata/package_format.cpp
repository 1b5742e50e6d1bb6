#include "updatedata/package_format.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/bounded_string.h"
#include "updatedata/key_stream.h"

namespace kx::package {
namespace {

void PutU32(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t GetU32(const std::uint8_t* at) {
  return std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 | std::uint32_t{at[2]} << 16 |
         std::uint32_t{at[3]} << 24;
}

void PutDouble(std::uint8_t* at, double value) {
  std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) at[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

double GetDouble(const std::uint8_t* at) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | at[i];
  return std::bit_cast<double>(bits);
}

}  // namespace

// The sum is written for the vectoriser; the clones let a machine with AVX2
// use it, chosen once at load time. Not under ThreadSanitizer: the clone's
// resolver runs while the program is relocated, before the sanitizer's
// runtime is up, and its instrumented code crashes there. Nor on Windows:
// the clones are chosen through an ELF indirect function.
#if defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__) && defined(__ELF__)
#define KX_HOT_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define KX_HOT_LOOP
#endif

void ApplyKeyStream(std::uint8_t* buffer, std::int32_t seed, std::size_t length) {
  KeyStream(seed).Apply(buffer, length);
}

KX_HOT_LOOP double ByteSum(const std::uint8_t* data, std::size_t length) {
  // Whole-number sum in blocks small enough that 32-bit lanes cannot overflow.
  std::uint64_t total = 0;
  constexpr std::size_t kBlock = 1 << 20;
  for (std::size_t start = 0; start < length; start += kBlock) {
    std::size_t end = std::min(length, start + kBlock);
    std::uint32_t partial = 0;
    for (std::size_t i = start; i < end; ++i) partial += data[i];
    total += partial;
  }
  return static_cast<double>(total);
}

std::int32_t SeedFromDate(const platform::LocalDate& date) {
  char digits[64];
  std::snprintf(digits, sizeof digits, "%d%d%d", date.year, date.month, date.day);
  // Read as atoi would, but saturating instead of overflowing.
  long long value = std::strtoll(digits, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<std::int32_t>(value);
}

std::int32_t StoredSeed(const std::uint8_t* stored) {
  return static_cast<std::int32_t>(GetU32(stored + kSeedOffset));
}

std::uint64_t Header::ExpectedFileSize() const {
  std::uint64_t total = kHeaderSize;
  for (std::uint32_t size : sizes) total += size;
  return total;
}

Header DecodeHeader(const std::uint8_t* plain) {
  Header header{};
  for (std::size_t c = 0; c < kComponentCount; ++c) {
    const char* field = reinterpret_cast<const char*>(plain + c * kVersionFieldSize);
    // A field without a zero byte is taken whole; nothing beyond it is read.
    header.versions[c].assign(field, platform::BoundedLength(field, kVersionFieldSize));
    header.sizes[c] = GetU32(plain + kSizesOffset + 4 * c);
  }
  header.checksum = GetDouble(plain + kChecksumOffset);
  return header;
}

void EncodeHeader(const Header& header, std::uint8_t* plain) {
  std::memset(plain, 0xFF, kHeaderSize);
  for (std::size_t c = 0; c < kComponentCount; ++c) {
    std::uint8_t* field = plain + c * kVersionFieldSize;
    std::memset(field, 0, kVersionFieldSize);
    const std::string& version = header.versions[c];
    std::memcpy(field, version.data(), std::min(version.size(), kMaxVersionLength));
    PutU32(plain + kSizesOffset + 4 * c, header.sizes[c]);
  }
  PutDouble(plain + kChecksumOffset, header.checksum);
}

void StoreSeed(std::uint8_t* stored, std::int32_t seed) {
  PutU32(stored + kSeedOffset, static_cast<std::uint32_t>(seed));
}

}  // namespace kx::package
