// Windows speaks UTF-16 (wchar_t) in its wide calls; the program keeps its
// texts in UTF-8. These convert at that border, nowhere else.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kx::platform {

// `text` (UTF-8) as UTF-16. Bytes that are no UTF-8 become U+FFFD, as the
// system converts them, so that a text from outside (a board id from the
// driver) still shows. Empty for a text beyond the system's int sizes.
std::wstring Utf8ToUtf16(std::string_view text);

// `text` (UTF-16) as UTF-8. A lone surrogate becomes U+FFFD. Empty for a
// text beyond the system's int sizes.
std::string Utf16ToUtf8(std::wstring_view text);

// A file name as UTF-16; nullopt when `path` is not UTF-8, since a name with
// a replaced character would name another file.
std::optional<std::wstring> Utf8ToUtf16Path(std::string_view path);

// A name read from the system as UTF-8; nullopt when it holds a lone
// surrogate, since the name handed on would not lead back to the file.
std::optional<std::string> Utf16ToUtf8Path(std::wstring_view name);

}  // namespace kx::platform
