// The name of the machine the program runs on.
#pragma once

#include <string>

namespace kx::platform {

// The host name as the system reports it (POSIX gethostname, Windows the
// DNS host name), in UTF-8; empty when the system gives none.
std::string HostName();

}  // namespace kx::platform
