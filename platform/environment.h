// The process's environment variables.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kx::platform {

// The value of the variable `name`, nullopt when it is not set; a variable
// set to the empty text gives "". Values are UTF-8 (converted from UTF-16 on
// Windows).
std::optional<std::string> EnvironmentVariable(std::string_view name);

// Sets `name` to `value`, or removes it for nullopt, for this process and the
// processes it starts from now on. Not thread-safe against readers: for
// start-up and for tests. False when the system refuses (a name with '=').
bool SetEnvironmentVariable(std::string_view name, const std::optional<std::string>& value);

}  // namespace kx::platform
