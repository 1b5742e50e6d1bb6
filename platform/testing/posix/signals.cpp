/*
 * Maps each Signal to its POSIX number and sends it with raise or kill, giving the result as a
 * bool.
 */
#include "platform/testing/posix/signals.h"

#include <signal.h>

namespace kx::testing {
namespace {

int Number(Signal signal) {
  switch (signal) {
    case Signal::kInterrupt:
      return SIGINT;
    case Signal::kTerminate:
      return SIGTERM;
    case Signal::kQuit:
      return SIGQUIT;
    case Signal::kTerminalStop:
      return SIGTSTP;
    case Signal::kHangUp:
      return SIGHUP;
    case Signal::kBrokenPipe:
      return SIGPIPE;
  }
  // Reached only for a value outside the listed enumerators.
  return 0;
}

}  // namespace

bool RaiseSignal(Signal signal) { return ::raise(Number(signal)) == 0; }

bool SendSignal(platform::ProcessId process, Signal signal) {
  // A process id of 0 or less is refused, since kill would then signal a process group or every
  // process the caller may signal.
  return process > 0 && ::kill(static_cast<pid_t>(process), Number(signal)) == 0;
}

}  // namespace kx::testing
