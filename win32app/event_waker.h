// The driver's waker for the Win32 window: an auto-reset event of the
// system, which the run's wait watches with MsgWaitForMultipleObjects
// together with the thread's input.
#pragma once

#include "camera/waker.h"
#include "win32app/win32_api.h"

namespace kx::win32app {

class EventWaker final : public Waker {
 public:
  EventWaker();  // not set
  ~EventWaker() override;
  EventWaker(const EventWaker&) = delete;
  EventWaker& operator=(const EventWaker&) = delete;

  // Sets the event; any thread. A wait that ends on it resets it, so wakes
  // do not count up, and one that comes with no waiter stays for the next.
  void Wake() override { SetEvent(event_); }

  // The event, for the wait.
  HANDLE handle() const { return event_; }

 private:
  HANDLE event_;
};

}  // namespace kx::win32app
