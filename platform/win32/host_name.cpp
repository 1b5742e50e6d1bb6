/*
 * Reads the computer's DNS host name from the system and returns it in UTF-8, or an empty string
 * on failure.
 */
#include "platform/host_name.h"

#include "platform/win32/windows_api.h"

#include "platform/win32/utf16.h"

namespace kx::platform {

std::string HostName() {
  wchar_t name[256] = {};
  DWORD length = 256;
  if (!GetComputerNameExW(ComputerNameDnsHostname, name, &length)) return {};
  return Utf16ToUtf8(std::wstring_view(name, length));
}

}  // namespace kx::platform
