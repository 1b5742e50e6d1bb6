/*
 * Reads VmData from /proc/self/status and sets RLIMIT_DATA, soft and hard, to that size plus the
 * room asked for.
 */
#include "platform/testing/posix/data_limit.h"

#include <sys/resource.h>

#include <cstdio>

namespace kx::testing {

bool LimitDataToCurrentPlus(std::uint64_t roomBytes) {
  long dataKiB = 0;
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status)) std::sscanf(line, "VmData: %ld kB", &dataKiB);
    std::fclose(status);
  }
  if (dataKiB <= 0) return false;
  // Example: VmData of 2048 kB with 1048576 bytes of room gives 2048 * 1024 + 1048576 = 3145728
  // bytes.
  const rlim_t limit = static_cast<rlim_t>(dataKiB) * 1024 + static_cast<rlim_t>(roomBytes);
  const struct rlimit data = {limit, limit};
  return ::setrlimit(RLIMIT_DATA, &data) == 0;
}

}  // namespace kx::testing
