// CAboutDlg: the About box, shown as its template has it (Japanese, with
// the program's version); OK, Esc and the close box close it.
#pragma once

#include "win32app/modal_dialog.h"
#include "win32app/resource.h"

namespace kx::win32app {

class CAboutDlg : public ModalDialog {
 public:
  explicit CAboutDlg(HINSTANCE module) : ModalDialog(module, IDD_ABOUTBOX) {}
};

}  // namespace kx::win32app
