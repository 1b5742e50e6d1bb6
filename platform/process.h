// Processes, known by their id: the holder of a lock names itself by it.
#pragma once

#include <cstdint>

namespace kx::platform {

// A process id as the system numbers processes (pid_t on POSIX, a DWORD on
// Windows); wide enough for either.
using ProcessId = std::int64_t;

// The running process's id.
ProcessId CurrentProcessId();

// True while a process of that id exists, also when it belongs to another
// user (the system then refuses to signal or open it, but it is there).
// False for ids that no process can have (zero, negative, too large).
bool IsProcessAlive(ProcessId id);

}  // namespace kx::platform
