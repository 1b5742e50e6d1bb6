// The wait of the update run: for the driver's event, while the thread's
// window messages keep being dispatched, so the dialogs paint, move and
// answer their system menus.
#pragma once

#include "win32app/win32_api.h"

#include <chrono>
#include <optional>

namespace kx::win32app {

enum class MessageWaitResult {
  kSignalled,  // the event was set (and, being auto-reset, is reset again)
  kQuit,       // WM_QUIT came; it is taken from the queue and not posted again
  kTimedOut,   // `limit` passed first
  kFailed,     // the system reported the wait as failed
};

// Waits for `event` alone. Keys, mouse, posted and sent messages, timers,
// paint and hot keys wake the wait; the queued messages below WM_USER are
// then taken one after another and translated and dispatched straight to
// their windows (not through the dialogs' keyboard handling, so Tab, Enter
// and Esc do nothing while the run waits). No limit when `limit` is empty.
MessageWaitResult WaitDispatchingMessages(HANDLE event,
                                          std::optional<std::chrono::milliseconds> limit);

}  // namespace kx::win32app
