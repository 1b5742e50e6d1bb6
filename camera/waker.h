// How the driver's callback wakes the front end that waits for it.
#pragma once

namespace kx {

// Handed out by the update dialog's window (UpdateDialogWindow::DriverWaker)
// and called by the driver's callback, on whichever thread the driver calls
// back. Each front end wakes its own kind of wait: a queued call into the Qt
// event loop, an event handle that MsgWaitForMultipleObjects watches, a
// condition for the terminal and the tests.
//
// Wake is thread-safe and never blocks. Wakes do not count up: however many
// come before a wait, they end one wait. A wake with no waiter stays pending
// for the next wait, so none is lost between two waits.
class Waker {
 public:
  virtual ~Waker() = default;
  virtual void Wake() = 0;
};

}  // namespace kx
