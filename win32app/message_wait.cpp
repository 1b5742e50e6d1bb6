/*
 * Waits on one event while pumping the thread's system messages, and returns on the event, on
 * WM_QUIT, at the time limit, or when the wait fails.
 */
#include "win32app/message_wait.h"

namespace kx::win32app {
namespace {

// QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON | QS_POSTMESSAGE | QS_TIMER |
// QS_PAINT | QS_SENDMESSAGE | QS_HOTKEY.
constexpr DWORD kWakeMask = 0xFF;
// Messages below WM_USER: the system's own, none of a window's private ones.
constexpr UINT kLastDispatched = 0x3FF;

}  // namespace

MessageWaitResult WaitDispatchingMessages(HANDLE event,
                                          std::optional<std::chrono::milliseconds> limit) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    DWORD timeout = INFINITE;
    if (limit) {
      const ULONGLONG passed = GetTickCount64() - start;
      // A negative limit counts as zero, so the wait only polls.
      const auto wanted = static_cast<ULONGLONG>(limit->count() < 0 ? 0 : limit->count());
      const ULONGLONG left = passed >= wanted ? 0 : wanted - passed;
      // The timeout is capped one below INFINITE, so a huge limit never becomes an endless wait.
      timeout = left >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(left);
    }
    const DWORD woken = MsgWaitForMultipleObjects(1, &event, FALSE, timeout, kWakeMask);
    if (woken == WAIT_OBJECT_0) return MessageWaitResult::kSignalled;
    if (woken == WAIT_TIMEOUT) return MessageWaitResult::kTimedOut;
    // Index 1 means input arrived; any other value, such as WAIT_FAILED for a bad handle, gives
    // kFailed.
    if (woken != WAIT_OBJECT_0 + 1) return MessageWaitResult::kFailed;
    MSG message;
    // Messages from WM_USER up are left queued for the dialog's own loop.
    while (PeekMessageW(&message, nullptr, 0, kLastDispatched, PM_REMOVE)) {
      if (message.message == WM_QUIT) return MessageWaitResult::kQuit;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

}  // namespace kx::win32app
