// Test support: the in-process fake driver with the events of each update
// call held back until the test lets them through, one at a time, on the
// test's own thread, as a driver's thread would send them.
#pragma once

#include <deque>
#include <mutex>

#include "tests/fake_driver.h"
#include "win32app/testing/dialog_robot.h"

namespace kx::win32app::testing {

class GatedDriver : public kx::testing::FakeDriver {
 public:
  GatedDriver();

  // Hands over the earliest held event; false when none is held.
  bool TryRelease();
  // The same, waiting for an event to be held; false when none came.
  bool Release();
  bool Holding();

 private:
  std::mutex mutex_;
  std::deque<DriverEvent> held_;
};

// Lets the held events through one by one until a message box of the
// robot's process is up; that box, or null after the hang guard.
HWND ReleaseUntilMessageBox(DialogRobot& robot, GatedDriver& driver);

}  // namespace kx::win32app::testing
