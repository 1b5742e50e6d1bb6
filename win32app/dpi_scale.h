// Pixel sizes the wizard fixes itself, for the monitor a window is on: the
// dialog templates are scaled by the system, these are scaled here.
#pragma once

#include "win32app/win32_api.h"

namespace kx::win32app {

// Dots per inch of `window`'s monitor (96 at 100 % scaling).
UINT WindowDpi(HWND window);

// `pixels` at 96 dots per inch, for `dpi`.
int ScaleForDpi(int pixels, UINT dpi);

}  // namespace kx::win32app
