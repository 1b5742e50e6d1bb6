/*
 * Runs a template dialog modally and routes its procedure's messages to the object passed at
 * creation. WM_INITDIALOG stores that pointer in DWLP_USER, clicks on IDOK and IDCANCEL go to OnOK
 * and OnCancel, and every other message goes to OnMessage.
 */
#include "win32app/modal_dialog.h"

namespace kx::win32app {

INT_PTR ModalDialog::DoModal(HWND owner) {
  const INT_PTR result = DialogBoxParamW(module_, MAKEINTRESOURCEW(templateId_), owner, Procedure,
                                         reinterpret_cast<LPARAM>(this));
  // DialogBoxParamW returns only after the window is gone, so Handle() reads null again.
  hwnd_ = nullptr;
  return result;
}

bool ModalDialog::OnMessage(UINT, WPARAM, LPARAM, INT_PTR&) { return false; }

void ModalDialog::EndDialog(INT_PTR result) {
  if (hwnd_ != nullptr) ::EndDialog(hwnd_, result);
}

INT_PTR CALLBACK ModalDialog::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* dialog = reinterpret_cast<ModalDialog*>(lParam);
    SetWindowLongPtrW(window, DWLP_USER, lParam);
    dialog->hwnd_ = window;
    return dialog->OnInitDialog();
  }
  auto* dialog = reinterpret_cast<ModalDialog*>(GetWindowLongPtrW(window, DWLP_USER));
  if (dialog == nullptr) return FALSE;  // messages before WM_INITDIALOG
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    switch (LOWORD(wParam)) {
      case IDOK:
        dialog->OnOK();
        return TRUE;
      case IDCANCEL:
        dialog->OnCancel();
        return TRUE;
      default:
        break;
    }
  }
  INT_PTR result = FALSE;
  // An unhandled message returns FALSE, so the system's default dialog processing applies.
  return dialog->OnMessage(message, wParam, lParam, result) ? result : FALSE;
}

}  // namespace kx::win32app
