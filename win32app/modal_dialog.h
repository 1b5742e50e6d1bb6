// A modal dialog from a dialog template: the small part of a dialog
// framework the wizard's dialogs share. Each dialog is an object whose
// handlers the template's window calls while DoModal runs.
#pragma once

#include "win32app/win32_api.h"

namespace kx::win32app {

class ModalDialog {
 public:
  ModalDialog(HINSTANCE module, int templateId) : module_(module), templateId_(templateId) {}
  virtual ~ModalDialog() = default;
  ModalDialog(const ModalDialog&) = delete;
  ModalDialog& operator=(const ModalDialog&) = delete;

  // Creates the dialog owned by `owner` (may be null), runs its modal loop
  // and returns the value it ended with (IDOK, IDCANCEL), or -1 when it
  // could not be made.
  INT_PTR DoModal(HWND owner);

  // The dialog's window while DoModal runs, else null.
  HWND Handle() const { return hwnd_; }
  HINSTANCE Module() const { return module_; }

 protected:
  // WM_INITDIALOG: TRUE lets the system set the focus.
  virtual BOOL OnInitDialog() { return TRUE; }
  // IDOK (the default button, Enter) and IDCANCEL (Esc, the close box).
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  // Any other message: true when handled, with the dialog procedure's
  // return value in `result`.
  virtual bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result);

  // Ends the modal loop with `result` once the current message is handled.
  void EndDialog(INT_PTR result);

 private:
  static INT_PTR CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HINSTANCE module_;
  int templateId_;
  HWND hwnd_ = nullptr;
};

}  // namespace kx::win32app
