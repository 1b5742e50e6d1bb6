// Test support: what a user would find wrong with a dialog's layout.
#pragma once

#include "win32app/win32_api.h"

#include <string>
#include <vector>

namespace kx::win32app::testing {

// One sentence per fault among the dialog's shown controls: a static text
// whose text needs more lines than its box shows (measured as the system
// draws it), two controls that overlap, a control that reaches outside the
// client area. Empty when there is none. Works on a dialog of this process.
std::vector<std::string> LayoutProblems(HWND dialog);

}  // namespace kx::win32app::testing
