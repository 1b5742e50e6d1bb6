// The update dialog's window: dialog template 129, showing what CNextDlg
// says and handing it the user's Start. It holds no rule of the update.
#pragma once

#include "win32app/win32_api.h"

#include <memory>
#include <optional>
#include <string>

#include "camera/next_dlg.h"
#include "camera/update_dialog_window.h"
#include "win32app/event_waker.h"
#include "win32app/message_box.h"
#include "win32app/modal_dialog.h"

namespace kx::win32app {

class CNextDlgWindow final : public ModalDialog, public UpdateDialogWindow {
 public:
  // The driver must outlive the window.
  CNextDlgWindow(HINSTANCE module, CameraDriver& driver, NextDlgOptions options);
  ~CNextDlgWindow() override;

  // Runs the dialog, owned by `owner`: the dialog's initialisation runs
  // while the window is made, then its modal loop unless the initialisation
  // already ended it (update not needed). IDOK or IDCANCEL.
  INT_PTR RunModal(HWND owner) { return DoModal(owner); }

  CNextDlg& logic() { return *m_logic; }

  // UpdateDialogWindow
  void Show() override;
  void SetLogText(const std::string& text) override;
  void ShowProgress(const std::string& logWithProgress, std::int32_t percent) override;
  void ShowBoard(const std::string& boardId) override;
  void SetStatusText(const std::string& text) override;
  void SetButtonTexts(const std::string& start, const std::string& cancel) override;
  void EnableStart(bool on) override;
  void EnableCancel(bool on) override;
  void Repaint() override;
  MessageAnswer ShowMessage(const std::string& text, MessageIcon icon,
                            MessageButtons buttons) override;
  std::optional<std::string> ChooseBoard(const std::vector<std::string>& ids) override;
  Waker& DriverWaker() override { return waker_; }
  WaitOutcome WaitForWake(std::optional<std::chrono::milliseconds> timeout) override;
  void EndDialog(DialogResult result) override;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;      // Start
  void OnCancel() override;  // Cancel, Esc, the close box: ignored while writing
  bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) override;

 private:
  void HideUnusedControls();
  void Compact();
  void AddProgressAndBoardLine();
  bool Running() const;
  void FocusCancelWhenNothingElseHasIt();

  Language language_;
  std::wstring caption_;  // of the message boxes: the executable's base name
  EventWaker waker_;      // made before the dialog's logic, which holds on to it
  HANDLE pollEvent_;      // never set: the run's wait sleeps on it between looks
  HWND progress_ = nullptr;
  HWND board_ = nullptr;
  std::unique_ptr<CNextDlg> m_logic;  // made last, destroyed first: it deletes the camera
};

}  // namespace kx::win32app
