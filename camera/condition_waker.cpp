/*
 * A wake flag and a nudge flag under one mutex, set by either call and reported once by Wait.
 */
#include "camera/condition_waker.h"

namespace kx {

void ConditionWaker::Wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  changed_.notify_all();
}

void ConditionWaker::Nudge() {
  {
    std::lock_guard lock(mutex_);
    nudged_ = true;
  }
  changed_.notify_all();
}

WakeWait ConditionWaker::Wait(std::optional<std::chrono::steady_clock::time_point> deadline) {
  std::unique_lock lock(mutex_);
  const auto ready = [this] { return woken_ || nudged_; };
  if (deadline) {
    changed_.wait_until(lock, *deadline, ready);
  } else {
    changed_.wait(lock, ready);
  }
  // A wake outranks a nudge; each flag clears only when reported, so a nudge set alongside
  // survives.
  if (woken_) {
    woken_ = false;
    return WakeWait::kWoken;
  }
  if (nudged_) {
    nudged_ = false;
    return WakeWait::kNudged;
  }
  return WakeWait::kTimedOut;
}

}  // namespace kx
