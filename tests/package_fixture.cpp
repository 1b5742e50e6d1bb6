/*
 * Makes test data for update packages. It builds reproducible pseudo-random byte images, encodes
 * four parts into a stored package through the package writer, and turns stored bytes into plain
 * bytes and back by applying the package's key stream.
 */
#include "tests/package_fixture.h"

#include <stdexcept>

#include "updatedata/package_format.h"
#include "updatedata/package_writer.h"

namespace kx::testing {

std::vector<std::uint8_t> PatternBytes(std::size_t n, std::uint32_t salt) {
  std::vector<std::uint8_t> bytes(n);
  // The +1 keeps the xorshift state from starting at zero, where it would stay zero: salt 0 starts
  // at 1. The same n and salt always give the same bytes.
  std::uint32_t x = salt * 2654435761u + 1;
  for (auto& b : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return bytes;
}

std::vector<std::uint8_t> StoredPackage(const FixturePackage& parts, std::int32_t seed) {
  std::array<package::Entry, 4> entries;
  // The four parts go in order, each as its version and its image.
  for (std::size_t i = 0; i < 4; ++i) entries[i] = {parts[i].version, parts[i].image};
  std::vector<std::uint8_t> stored;
  if (!package::EncodePackage(entries, seed, stored)) throw std::runtime_error("encode failed");
  return stored;
}

std::vector<std::uint8_t> PlainPackage(std::vector<std::uint8_t> stored) {
  package::ApplyKeyStream(stored.data(), package::StoredSeed(stored.data()), stored.size());
  return stored;
}

std::vector<std::uint8_t> StorePlain(std::vector<std::uint8_t> plain, std::int32_t seed) {
  package::ApplyKeyStream(plain.data(), seed, plain.size());
  // After the key stream is applied, the seed is written into bytes 240 to 243, least significant
  // byte first, so seed 58 gives 58, 0, 0, 0. The plain bytes must be at least 244 long.
  for (int i = 0; i < 4; ++i) plain[240 + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(seed) >> (8 * i));
  return plain;
}

}  // namespace kx::testing
