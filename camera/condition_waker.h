// A waker that a thread of the front end's own waits on: the terminal's and
// the tests'.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "camera/waker.h"

namespace kx {

// How a wait on a ConditionWaker ended.
enum class WakeWait {
  kWoken,     // Wake was called (and the wake is taken)
  kNudged,    // Nudge was called: the waiter has something of its own to do
  kTimedOut,  // the limit passed first
};

class ConditionWaker final : public Waker {
 public:
  void Wake() override;
  // Ends a wait without a wake, for what the waiter watches besides the
  // driver (an interrupt to tell). Thread-safe; pending like a wake.
  void Nudge();
  // Blocks until a wake or a nudge, or until `deadline` (none: no limit). A
  // wake wins over a nudge that is pending with it; the nudge stays for the
  // next wait.
  WakeWait Wait(std::optional<std::chrono::steady_clock::time_point> deadline);

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool woken_ = false;
  bool nudged_ = false;
};

}  // namespace kx
