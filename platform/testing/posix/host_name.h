// Test support on POSIX systems: the machine's name as gethostname gives
// it, the yardstick for what our records say the host was.
#pragma once

#include <string>

namespace kx::testing {

// The host name (at most 255 bytes); empty when the system gives none.
std::string SystemHostName();

}  // namespace kx::testing
