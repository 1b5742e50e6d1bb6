// CStartDlg: the wizard's first page. It tells what the update does and
// what to take care of; Next hides it and runs the update dialog, after
// which it ends with OK; Cancel, Esc and the close box end it at once. Its
// system menu carries the About entry.
#pragma once

#include <functional>

#include "res/string_table.h"
#include "win32app/modal_dialog.h"

namespace kx::win32app {

class CStartDlg : public ModalDialog {
 public:
  // `runUpdateDialog` runs the update dialog modally and returns when it
  // has closed, whatever its ending.
  CStartDlg(HINSTANCE module, Language language, std::function<void()> runUpdateDialog);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;  // Next
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

 private:
  void OnSysCommand(WPARAM command, LPARAM parameter, INT_PTR& result);
  bool OnPaint();

  Language language_;
  std::function<void()> runUpdateDialog_;
  HICON m_hIcon;
  HICON smallIcon_;
};

}  // namespace kx::win32app
