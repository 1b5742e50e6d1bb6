// Texts are UTF-8 inside the program and UTF-16 at the Win32 API: these two
// conversions are the only place where they change form.
#pragma once

#include <string>
#include <string_view>

namespace kx::win32app {

// UTF-8 to UTF-16. Bytes that are not UTF-8 become U+FFFD, so a text from
// outside (a board id from the driver) still shows.
std::wstring Utf16(std::string_view utf8);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8(std::wstring_view utf16);

}  // namespace kx::win32app
