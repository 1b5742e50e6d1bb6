#include "platform/process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace kx::platform {

ProcessId CurrentProcessId() { return static_cast<ProcessId>(::getpid()); }

bool IsProcessAlive(ProcessId id) {
  // pid_t is 32 bits here; an id beyond it would wrap to some other process.
  if (id <= 0 || id > std::numeric_limits<pid_t>::max()) return false;
  return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

}  // namespace kx::platform
