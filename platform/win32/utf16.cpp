/*
 * Converts between UTF-8 and UTF-16 with the system's calls in two passes: a null buffer first
 * asks the length, then a string of that size is filled. Sizes are passed explicitly, so no
 * terminator is counted and an embedded NUL converts like any other character. The text forms pass
 * no flags, so the system replaces bad input with U+FFFD. The path forms pass the strict flags and
 * give nullopt instead.
 */
#include "platform/win32/utf16.h"

#include <windows.h>

#include <climits>

namespace kx::platform {

std::wstring Utf8ToUtf16(std::string_view text) {
  // Empty input returns at once, since the system rejects a zero size; a text beyond INT_MAX
  // cannot be passed as an int.
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return {};
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string Utf16ToUtf8(std::wstring_view text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  }
  return narrow;
}

std::optional<std::wstring> Utf8ToUtf16Path(std::string_view path) {
  // An empty path converts to an empty name, not to nullopt.
  if (path.empty()) return std::wstring();
  if (path.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const int size = static_cast<int>(path.size());
  const int length =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
  // With MB_ERR_INVALID_CHARS the length query returns 0 for an invalid or cut-short sequence such
  // as "\xE6\x9B", so nothing is allocated.
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, wide.data(), length);
  return wide;
}

std::optional<std::string> Utf16ToUtf8Path(std::wstring_view name) {
  if (name.empty()) return std::string();
  if (name.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const int size = static_cast<int>(name.size());
  const int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, name.data(), size,
                                           nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::nullopt;
  std::string narrow(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, name.data(), size, narrow.data(), length,
                        nullptr, nullptr);
  return narrow;
}

}  // namespace kx::platform
