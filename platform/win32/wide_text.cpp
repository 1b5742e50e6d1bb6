/*
 * Converts between UTF-8 and UTF-16 through two helpers that take the conversion flags. Widen and
 * Narrow pass no flags and collapse any failure to an empty string, so a failure looks like empty
 * input. WidenPath and NarrowPath pass the strict error flags and report failure as nullopt.
 */
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <climits>

namespace kx::platform::win32 {
namespace {

// Texts longer than an int cannot be converted in one call; no name or
// message comes near that.
bool Fits(std::size_t size) { return size <= static_cast<std::size_t>(INT_MAX); }

std::optional<std::wstring> ToWide(std::string_view text, DWORD flags) {
  if (text.empty()) return std::wstring();
  if (!Fits(text.size())) return std::nullopt;
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, flags, text.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  // The fill must write exactly the length the query gave; any other count counts as failure
  // rather than a part-filled string.
  if (::MultiByteToWideChar(CP_UTF8, flags, text.data(), size, wide.data(), length) != length) {
    return std::nullopt;
  }
  return wide;
}

std::optional<std::string> ToUtf8(std::wstring_view text, DWORD flags) {
  if (text.empty()) return std::string();
  if (!Fits(text.size())) return std::nullopt;
  const int size = static_cast<int>(text.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, flags, text.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::nullopt;
  std::string narrow(static_cast<std::size_t>(length), '\0');
  if (::WideCharToMultiByte(CP_UTF8, flags, text.data(), size, narrow.data(), length, nullptr,
                            nullptr) != length) {
    return std::nullopt;
  }
  return narrow;
}

}  // namespace

// Without flags, bad bytes become U+FFFD; only oversize input or a failed call reaches the empty
// fallback.
std::wstring Widen(std::string_view text) { return ToWide(text, 0).value_or(std::wstring()); }

std::optional<std::wstring> WidenPath(std::string_view path) {
  return ToWide(path, MB_ERR_INVALID_CHARS);
}

std::string Narrow(std::wstring_view text) { return ToUtf8(text, 0).value_or(std::string()); }

std::optional<std::string> NarrowPath(std::wstring_view name) {
  return ToUtf8(name, WC_ERR_INVALID_CHARS);
}

}  // namespace kx::platform::win32
