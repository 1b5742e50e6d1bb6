// The Win32 API for the Windows front end: <windows.h> as the platform layer
// takes it (platform/win32/windows_api.h: without the macros that would
// rename names of ours), and the common controls. This front end calls the
// system's functions by their W names.
#pragma once

#include "platform/win32/windows_api.h"
// After <windows.h>, which it needs.
#include <commctrl.h>

// The one macro more than the platform layer drops: only here does the
// core's kx::LoadString (the string tables) meet <windows.h>.
#ifdef LoadString
#undef LoadString
#endif
