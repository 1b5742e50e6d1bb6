// The one way between our UTF-8 texts and the UTF-16 of the Windows API:
// every name and text crosses here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kx::platform::win32 {

// `text` in UTF-16. Broken UTF-8 sequences become U+FFFD: for texts that are
// only shown (messages, variable values).
std::wstring Widen(std::string_view text);

// A file name in UTF-16; nullopt when `path` is not UTF-8, since a name
// with a replaced character would name another file.
std::optional<std::wstring> WidenPath(std::string_view path);

// `text` in UTF-8. A lone surrogate (which a Windows name may hold) becomes
// U+FFFD.
std::string Narrow(std::wstring_view text);

// A name read from the system in UTF-8; nullopt when it holds a lone
// surrogate, so that the name we hand on would not lead back to the file.
std::optional<std::string> NarrowPath(std::wstring_view name);

}  // namespace kx::platform::win32
