#include "platform/environment.h"

#include "platform/win32/windows_api.h"

#include "platform/win32/utf16.h"

namespace kx::platform {

// The process's own environment block, not the C runtime's copy of it, so
// that what SetEnvironmentVariable sets reaches the processes we start and
// every reader here sees the same.
std::optional<std::string> EnvironmentVariable(std::string_view name) {
  const std::wstring key = Utf8ToUtf16(name);
  if (key.empty() || key.find(L'=') != std::wstring::npos) return std::nullopt;
  std::wstring value(64, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length =
        ::GetEnvironmentVariableW(key.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) {
      // 0 is both "not set" and "set to the empty text".
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      return Utf16ToUtf8(value);
    }
    value.resize(length);  // the size needed, its NUL included
  }
}

bool SetEnvironmentVariable(std::string_view name, const std::optional<std::string>& value) {
  const std::wstring key = Utf8ToUtf16(name);
  if (key.empty() || key.find(L'=') != std::wstring::npos) return false;
  if (!value) return ::SetEnvironmentVariableW(key.c_str(), nullptr) != 0;
  return ::SetEnvironmentVariableW(key.c_str(), Utf8ToUtf16(*value).c_str()) != 0;
}

}  // namespace kx::platform
