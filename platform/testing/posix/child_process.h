// Test support on POSIX systems: work done in a forked child process,
// guarded against hanging, and done as a user other than root.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/process.h"

namespace kx::testing {

// Runs `body` in a forked child and returns how the child ended: its exit
// code (body's result, 0..255), or 128 + the signal that ended it; -1 when
// no child could be made or waited for. The child has an alarm of
// `guardSeconds`: a body that hangs (a FIFO opened for reading, say) ends by
// SIGALRM instead of hanging the test. Call it only while the test runs no
// other thread.
int RunInChild(const std::function<int()>& body, unsigned guardSeconds = 60);

// The same in two steps, for children that run side by side: StartChild
// starts `body` in a forked child (alarm as above) and returns at once with
// the child's id, nullopt when no child could be made; WaitForChild waits
// for that child to end and says how it ended, as RunInChild does.
std::optional<platform::ProcessId> StartChild(const std::function<int()>& body,
                                              unsigned guardSeconds = 60);
int WaitForChild(platform::ProcessId child);

// Inside such a child: gives root up for the user nobody (65534), so that
// file permissions apply as they do to any user. True when the process now
// runs as a user other than root (also when it never was root).
bool GiveUpRoot();

}  // namespace kx::testing
