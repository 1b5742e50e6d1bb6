// File names as std::filesystem paths. Our names are UTF-8 everywhere; a
// path made from a plain string (and its string()) would take them in the
// ANSI code page on Windows, so every name crosses through these.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kx::platform {

inline std::filesystem::path PathFromUtf8(std::string_view name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
  const std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

}  // namespace kx::platform
