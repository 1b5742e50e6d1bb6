// The running program's own name.
#pragma once

#include <optional>
#include <string>

namespace kx::platform {

// The full path of the running program's file, as the system knows it
// (POSIX: /proc/self/exe; Windows: GetModuleFileNameW); nullopt when it
// cannot be found out.
std::optional<std::string> ExecutablePath();

// The executable's file name without folder and extension, as the system
// reports the running program ("/opt/kx/DERadori" -> "DERadori"); empty when
// it cannot be found out.
std::string ExecutableBaseName();

// The same for any path ('/' separates folders; on Windows '\\' too).
std::string BaseNameOf(const std::string& path);

}  // namespace kx::platform
