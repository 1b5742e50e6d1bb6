#include "platform/testing/wine.h"

#include "platform/win32/windows_api.h"

namespace kx::testing {

// Wine's own ntdll exports its version; Windows' has no such function.
bool RunningUnderWine() {
  const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace kx::testing
