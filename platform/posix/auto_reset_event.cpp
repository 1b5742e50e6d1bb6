/*
 * Implements an auto-reset event with a mutex, a condition variable and a flag. Signal sets the
 * flag and wakes one waiter. Each successful wait clears the flag, so one signal lets at most one
 * waiter through. A signal given while nobody waits is kept until the next wait, but several such
 * signals count as one.
 */
#include "platform/auto_reset_event.h"

#include <condition_variable>
#include <mutex>

namespace kx::platform {

struct AutoResetEvent::State {
  std::mutex mutex;
  std::condition_variable changed;
  bool set = false;
};

AutoResetEvent::AutoResetEvent() : state_(std::make_unique<State>()) {}

AutoResetEvent::~AutoResetEvent() = default;

void AutoResetEvent::Signal() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->set = true;
  }
  // Notified after the lock is released, so the woken waiter does not block on the mutex at once.
  state_->changed.notify_one();
}

void AutoResetEvent::Reset() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  state_->set = false;
}

void AutoResetEvent::Wait() {
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->changed.wait(lock, [this] { return state_->set; });
  state_->set = false;
}

bool AutoResetEvent::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  if (!state_->changed.wait_for(lock, timeout, [this] { return state_->set; })) return false;
  state_->set = false;
  return true;
}

bool AutoResetEvent::TryWait() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  const bool was = state_->set;
  state_->set = false;
  return was;
}

// No descriptor backs this event, so it cannot be polled; callers must use Wait, WaitFor or
// TryWait.
NativeHandle AutoResetEvent::waitable() const { return kNoHandle; }

}  // namespace kx::platform
