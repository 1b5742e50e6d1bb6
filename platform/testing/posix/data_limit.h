// Test support on POSIX systems: a cap on the memory this process may take
// for its data, for tests that show a file is never read or allocated whole.
#pragma once

#include <cstdint>

namespace kx::testing {

// Limits this process's data (RLIMIT_DATA, soft and hard) to what it holds
// now (VmData of /proc/self/status) plus `roomBytes`. For a forked child:
// the hard limit cannot be raised again. False when the present size cannot
// be read or the system refused the limit.
bool LimitDataToCurrentPlus(std::uint64_t roomBytes);

}  // namespace kx::testing
