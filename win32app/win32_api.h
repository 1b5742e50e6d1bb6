// The Win32 API for the Windows front end: <windows.h> and the common
// controls, without the macros that would rename names of the core's
// (kx::LoadString, platform::SetEnvironmentVariable, the private-profile
// functions); this front end calls the system's functions by their W names.
#pragma once

#include <windows.h>
// After <windows.h>, which it needs.
#include <commctrl.h>

#ifdef LoadString
#undef LoadString
#endif
#ifdef SetEnvironmentVariable
#undef SetEnvironmentVariable
#endif
#ifdef GetPrivateProfileString
#undef GetPrivateProfileString
#endif
#ifdef GetPrivateProfileInt
#undef GetPrivateProfileInt
#endif
#ifdef WritePrivateProfileString
#undef WritePrivateProfileString
#endif
