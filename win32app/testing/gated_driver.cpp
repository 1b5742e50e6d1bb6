/*
 * Holds the fake driver's events in a queue under a lock as the driver delivers them, and lets the
 * test pass them on one at a time with Send on the calling thread. ReleaseUntilMessageBox
 * alternates between releasing one event and looking for a message box.
 */
#include "win32app/testing/gated_driver.h"

namespace kx::win32app::testing {

GatedDriver::GatedDriver() {
  deliver = [this](const std::vector<DriverEvent>& events) {
    std::lock_guard<std::mutex> lock(mutex_);
    held_.insert(held_.end(), events.begin(), events.end());
  };
}

bool GatedDriver::TryRelease() {
  DriverEvent event;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (held_.empty()) return false;
    event = held_.front();
    held_.pop_front();
  }
  // Send runs after the lock is released, so anything it calls can reach deliver, which takes the
  // same mutex.
  Send(event);
  return true;
}

bool GatedDriver::Release() {
  return WaitFor([&] { return Holding(); }) && TryRelease();
}

bool GatedDriver::Holding() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !held_.empty();
}

HWND ReleaseUntilMessageBox(DialogRobot& robot, GatedDriver& driver) {
  HWND box = nullptr;
  WaitFor([&] {
    for (const HWND window : robot.ShownWindows()) {
      if (IsMessageBox(window)) {
        box = window;
        return true;
      }
    }
    driver.TryRelease();
    return false;
  });
  return box;
}

}  // namespace kx::win32app::testing
