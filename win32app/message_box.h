// The update dialog's message boxes: captioned with the executable's base
// name, with the icon and buttons the dialog asks for.
#pragma once

#include "win32app/win32_api.h"

#include <string>

#include "camera/update_dialog_window.h"

namespace kx::win32app {

// MessageBoxW's style for the icon and buttons; a box asked for without an
// icon gets the warning icon.
UINT MessageBoxStyle(MessageIcon icon, MessageButtons buttons);

// The answer MessageBoxW's result stands for (IDYES is Yes; anything else on
// a Yes/No box, a failed box included, is No).
MessageAnswer MessageBoxAnswer(int result, MessageButtons buttons);

// MessageBoxW itself.
int SystemMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style);

}  // namespace kx::win32app
