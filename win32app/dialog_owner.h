// Which window a dialog or message box opened without a parent belongs to:
// the application's main window (the start dialog) or, while it has a popup
// in front, that popup. So the board choice and the message boxes of the
// update dialog belong to the update dialog, and disable it while they are up.
#pragma once

#include "win32app/win32_api.h"

#include "win32app/modal_dialog.h"

namespace kx::win32app {

// The application's main window from now on (null: none). The dialog must
// outlive the registration.
void SetMainWindow(const ModalDialog* dialog);

// The owner for a dialog or message box opened without a parent: the main
// window's last active popup, or the main window itself; null when there
// is no main window or it is not up.
HWND DefaultOwner();

}  // namespace kx::win32app
