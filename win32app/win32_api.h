// The Win32 API for the Windows front end: <windows.h> and the common
// controls, without the one macro that would rename a name of the core's
// (LoadString, which is kx::LoadString there; this front end calls
// LoadStringW by its own name).
#pragma once

#include <windows.h>
// After <windows.h>, which it needs.
#include <commctrl.h>

#ifdef LoadString
#undef LoadString
#endif
