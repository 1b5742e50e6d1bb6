// <windows.h> for our own files. It turns names of its ANSI/Unicode pairs
// into macros (SetEnvironmentVariable becomes SetEnvironmentVariableA, and
// so on), and some of those are names of our own platform functions: the
// macros go, so that our functions keep their names wherever both are seen.
// Our code calls the Windows functions by their W names.
#pragma once

#include <windows.h>

#undef SetEnvironmentVariable
#undef GetPrivateProfileString
#undef GetPrivateProfileInt
#undef WritePrivateProfileString
