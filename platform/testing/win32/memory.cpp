/*
 * The peak working set of this process, in KiB (bytes divided by 1024, rounded down). Nullopt when
 * the counters cannot be read.
 */
#include "platform/testing/memory.h"

#include "platform/win32/windows_api.h"

#include <psapi.h>

namespace kx::testing {

std::optional<std::int64_t> PeakMemoryKiB() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!::K32GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(counters.PeakWorkingSetSize / 1024);
}

}  // namespace kx::testing
