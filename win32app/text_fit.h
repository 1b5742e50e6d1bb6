// Word-wrapped static texts that need more lines than their box in the
// dialog template has (a long translation, a font wider than the one the
// template was drawn with) get the room they need, so no line is cut off.
#pragma once

#include "win32app/win32_api.h"

#include <span>

namespace kx::win32app {

// Grows each of `controls` (static texts of `dialog`) to the height its
// current text needs at its width, moving the controls below it and the
// dialog's lower edge down by as much; a centred dialog (DS_CENTER) stays
// centred. Texts that fit change nothing. The pixels added in all.
int FitStaticTexts(HWND dialog, std::span<const int> controls);

}  // namespace kx::win32app
