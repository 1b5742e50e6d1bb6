#include "platform/testing/memory.h"

#include <fstream>
#include <string>

namespace kx::testing {

// Finds the VmHWM line of /proc/self/status, the peak resident size in KiB; nullopt when the file
// or the line is missing.
std::optional<std::int64_t> PeakMemoryKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // stoll skips the leading spaces and stops at " kB": "VmHWM:   5120 kB" gives 5120.
    if (line.rfind("VmHWM:", 0) == 0) return std::stoll(line.substr(6));
  }
  return std::nullopt;
}

}  // namespace kx::testing
