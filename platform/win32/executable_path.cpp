#include "platform/win32/windows_api.h"

#include "platform/executable_name.h"
#include "platform/win32/utf16.h"

namespace kx::platform {

std::optional<std::string> ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::nullopt;
    if (length < path.size()) {
      path.resize(length);
      return Utf16ToUtf8Path(path);
    }
    if (path.size() >= 32768) return std::nullopt;  // longer than any Windows path
    path.resize(path.size() * 2);                   // cut short: try a larger buffer
  }
}

}  // namespace kx::platform
