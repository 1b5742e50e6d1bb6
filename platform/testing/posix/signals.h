// Test support on POSIX systems: the signals a user or the system sends a
// program (Ctrl-C, kill, a closed terminal), sent by a test.
#pragma once

#include "platform/process.h"

namespace kx::testing {

enum class Signal {
  kInterrupt,     // SIGINT: Ctrl-C
  kTerminate,     // SIGTERM: kill's default
  kQuit,          // SIGQUIT: Ctrl-backslash
  kTerminalStop,  // SIGTSTP: Ctrl-Z
  kHangUp,        // SIGHUP: the terminal closed
  kBrokenPipe,    // SIGPIPE: the reader of a pipe gone
};

// Sends `signal` to the calling thread (raise); false when it was not sent.
bool RaiseSignal(Signal signal);

// Sends `signal` to the process `process` (kill), whichever of its threads
// takes it; false when it was not sent.
bool SendSignal(platform::ProcessId process, Signal signal);

}  // namespace kx::testing
