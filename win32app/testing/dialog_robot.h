// Test support: drives the wizard's dialogs the way a user's clicks reach
// them, by window messages, in this process or in another one. It finds the
// windows of one process, reads what they show and posts button clicks and
// message-box answers. Every wait is for a window's state, with the hang
// guard as its only limit.
#pragma once

#include "win32app/win32_api.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/wait_until.h"

namespace kx::win32app::testing {

// A message box as it is on screen.
struct MessageBoxView {
  HWND window = nullptr;
  std::string caption;
  std::string text;
  std::vector<int> buttons;  // IDOK, IDYES, IDNO, ... in the box's order
  HICON icon = nullptr;      // the icon it shows (comparable within one process)
};

class DialogRobot {
 public:
  // Drives the windows of process `processId` (this one by default).
  explicit DialogRobot(DWORD processId = GetCurrentProcessId()) : processId_(processId) {}

  // The first shown top-level window of the process that `match` accepts,
  // waited for; null when none came within the hang guard.
  HWND WaitForWindow(const std::function<bool(HWND)>& match,
                     std::chrono::milliseconds guard = kx::testing::kHangGuard) const;
  // ... with this caption.
  HWND WaitForCaption(const std::wstring& caption,
                      std::chrono::milliseconds guard = kx::testing::kHangGuard) const;
  // The next message box of the process: one the robot has not answered.
  std::optional<MessageBoxView> WaitForMessageBox(
      std::chrono::milliseconds guard = kx::testing::kHangGuard);
  // Answers it with `button` (IDOK, IDYES, IDNO) and waits until it is gone.
  bool Answer(const MessageBoxView& box, int button) const;

  // Every shown top-level window of the process.
  std::vector<HWND> ShownWindows() const;

  DWORD processId() const { return processId_; }

 private:
  DWORD processId_;
  std::vector<HWND> answered_;
};

// Whether `window` is a message box (a dialog whose text has id 0xFFFF).
bool IsMessageBox(HWND window);
// Whether `window` is the board choice: a dialog whose control 1013 is a
// drop-down list (the update dialog has a control 1013 too, a label).
bool IsBoardChoice(HWND window);

// A window's text, in this process or another (WM_GETTEXT), as UTF-8.
std::string WindowText(HWND window);
std::string ControlText(HWND dialog, int control);
bool ControlEnabled(HWND dialog, int control);
bool ControlShown(HWND dialog, int control);
// A control's rectangle in its dialog's client area, in pixels.
RECT ControlRect(HWND dialog, int control);

// Posts the click of button `control` of `dialog`, as the button sends it.
void Click(HWND dialog, int control);

// Waits until `state` holds (a window's text, a button enabled, ...).
bool WaitFor(const std::function<bool()>& state,
             std::chrono::milliseconds guard = kx::testing::kHangGuard);

}  // namespace kx::win32app::testing
