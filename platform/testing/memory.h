// Test support: how much memory this process has held.
#pragma once

#include <cstdint>
#include <optional>

namespace kx::testing {

// The most memory this process has held in RAM so far, in KiB (POSIX: VmHWM
// of /proc/self/status; Windows: the peak working set); nullopt when the
// system does not say.
std::optional<std::int64_t> PeakMemoryKiB();

}  // namespace kx::testing
