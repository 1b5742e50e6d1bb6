// Test support: a text in the forms a Windows editor saves it, made by the
// system's own conversion rather than by our code, for tests of the files
// we read and write back. Windows: MultiByteToWideChar. POSIX systems leave
// it to Python's codecs (tests/ini_judge.py encode).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kx::testing {

// The bytes of `utf8` in the form named by its Python codec: "utf-8" (no
// mark), "utf-8-sig" (UTF-8 after its mark), "utf-16-le" and "utf-16-be"
// (UTF-16 after its mark, in that order); nullopt where the system offers
// no conversion of its own, or for another name.
std::optional<std::vector<std::uint8_t>> SystemEncoded(const std::string& utf8,
                                                       const std::string& codec);

}  // namespace kx::testing
