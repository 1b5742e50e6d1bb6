/*
 * Turns UTF-8 text into the bytes that a codec name writes: "utf-8" as it is, "utf-8-sig" with the
 * UTF-8 byte order mark first, or "utf-16-le" and "utf-16-be" with a byte order mark first. Any
 * other codec name, or UTF-8 that does not decode, gives nullopt.
 */
#include "platform/testing/text_encoding.h"

#include "platform/win32/windows_api.h"

namespace kx::testing {

std::optional<std::vector<std::uint8_t>> SystemEncoded(const std::string& utf8,
                                                       const std::string& codec) {
  if (codec == "utf-8") return std::vector<std::uint8_t>(utf8.begin(), utf8.end());
  if (codec == "utf-8-sig") {
    std::vector<std::uint8_t> bytes = {0xEF, 0xBB, 0xBF};
    bytes.insert(bytes.end(), utf8.begin(), utf8.end());
    return bytes;
  }
  if (codec != "utf-16-le" && codec != "utf-16-be") return std::nullopt;
  const bool bigEndian = codec == "utf-16-be";
  std::wstring wide;
  if (!utf8.empty()) {
    const int size = static_cast<int>(utf8.size());
    // The first call has no output buffer and only measures. MB_ERR_INVALID_CHARS makes malformed
    // UTF-8 return 0, which the check below turns into nullopt.
    const int length =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (length <= 0) return std::nullopt;
    wide.resize(static_cast<std::size_t>(length));
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), length);
  }
  std::vector<std::uint8_t> bytes;
  // The mark goes before every UTF-16 result, so empty text still gives two bytes. Each 16-bit
  // unit is split high and low, so "A" in utf-16-be gives FE FF 00 41, and in utf-16-le gives FF
  // FE 41 00.
  for (const wchar_t unit : L"\xFEFF" + wide) {
    const auto high = static_cast<std::uint8_t>(unit >> 8);
    const auto low = static_cast<std::uint8_t>(unit & 0xFF);
    bytes.push_back(bigEndian ? high : low);
    bytes.push_back(bigEndian ? low : high);
  }
  return bytes;
}

}  // namespace kx::testing
