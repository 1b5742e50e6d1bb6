// An auto-reset event: Signal sets it, a wait that sees it set resets it.
#pragma once

#include <chrono>
#include <memory>

#include "platform/native_handle.h"

namespace kx::platform {

// Thread-safe. However often Signal is called before a wait, one wait is
// released (signals do not count up); a signal with no waiter stays set for
// the next wait.
class AutoResetEvent {
 public:
  AutoResetEvent();
  ~AutoResetEvent();
  AutoResetEvent(const AutoResetEvent&) = delete;
  AutoResetEvent& operator=(const AutoResetEvent&) = delete;

  void Signal();
  void Reset();
  // Blocks until the event is set, then resets it.
  void Wait();
  // As Wait, for at most `timeout`; true when the event was set.
  bool WaitFor(std::chrono::milliseconds timeout);
  // True, and resets it, when the event is set now; never blocks.
  bool TryWait();

  // The system's own object behind the event, for a front end that waits
  // for it among other things. Windows: the event's HANDLE, for
  // MsgWaitForMultipleObjects (a wait that returns for it resets it, as
  // Wait does). POSIX: kNoHandle, the event is a condition variable.
  NativeHandle waitable() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace kx::platform
