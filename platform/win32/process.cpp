#include "platform/process.h"

#include "platform/win32/windows_api.h"

#include "platform/win32/unique_handle.h"

namespace kx::platform {

ProcessId CurrentProcessId() { return static_cast<ProcessId>(::GetCurrentProcessId()); }

bool IsProcessAlive(ProcessId id) {
  if (id <= 0 || id > static_cast<ProcessId>(MAXDWORD)) return false;
  const DWORD pid = static_cast<DWORD>(id);
  win32::UniqueHandle process(
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid));
  if (!process.valid()) {
    // There, but not ours to look at (a service, another user's elevated
    // program): alive all the same. No such process: invalid parameter.
    return ::GetLastError() == ERROR_ACCESS_DENIED;
  }
  // The system ignores the low bits of an id, so 4 may open process 5 or 7:
  // only the process whose id this is counts.
  if (::GetProcessId(process.get()) != pid) return false;
  // A process that has ended stays an object while anyone holds a handle to
  // it; its handle is signalled then.
  return ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

}  // namespace kx::platform
