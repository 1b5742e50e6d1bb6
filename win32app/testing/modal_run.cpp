/*
 * Runs the UI on the calling thread and the script on a player thread. The done flag tells the
 * player that ui has returned, and the rescued flag records whether the player had to close
 * windows itself.
 */
#include "win32app/testing/modal_run.h"

#include <atomic>
#include <thread>

namespace kx::win32app::testing {
namespace {

// Closes whatever the process still shows: boxes are answered (No where it
// asks, OK otherwise), dialogs cancelled.
void CancelEverything(const DialogRobot& robot) {
  for (const HWND window : robot.ShownWindows()) {
    if (IsMessageBox(window)) {
      const int answer = GetDlgItem(window, IDNO) != nullptr ? IDNO : IDOK;
      PostMessageW(window, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
    } else {
      PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
  }
}

}  // namespace

bool RunModalScript(const std::function<void()>& ui,
                    const std::function<void(DialogRobot&)>& script) {
  std::atomic<bool> done{false};
  std::atomic<bool> rescued{false};
  std::thread player([&] {
    DialogRobot robot;
    script(robot);
    // After the script ends, the player waits one hang guard for ui to return. Only then does it
    // cancel, and it repeats every 200 ms until done, because windows can still be up after one
    // pass.
    if (WaitFor([&] { return done.load(); })) return;
    rescued = true;
    while (!done.load()) {
      CancelEverything(robot);
      WaitFor([&] { return done.load(); }, std::chrono::milliseconds(200));
    }
  });
  ui();
  done = true;
  player.join();
  return !rescued.load();
}

}  // namespace kx::win32app::testing
