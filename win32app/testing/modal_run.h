// Test support: runs modal dialogs on the test's own thread while a script
// on a second thread plays the user.
#pragma once

#include <functional>

#include "win32app/testing/dialog_robot.h"

namespace kx::win32app::testing {

// Runs `ui` (which opens modal dialogs and returns when they have closed) on
// this thread while `script` drives them from another thread through a
// robot of this process. When the script has ended and the dialogs are
// still up after the hang guard (a script that failed half way), every
// window of the process is cancelled and every box answered, so the test
// ends instead of hanging. True when `ui` returned by itself.
bool RunModalScript(const std::function<void()>& ui,
                    const std::function<void(DialogRobot&)>& script);

}  // namespace kx::win32app::testing
