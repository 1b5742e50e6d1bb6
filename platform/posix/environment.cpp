/*
 * Reads, sets and removes environment variables through the C library; an unset variable reads as
 * an empty optional.
 */
#include "platform/environment.h"

#include <cstdlib>

namespace kx::platform {

std::optional<std::string> EnvironmentVariable(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

bool SetEnvironmentVariable(std::string_view name, const std::optional<std::string>& value) {
  const std::string key(name);
  // An empty name or one containing '=' is refused before setenv. An empty value optional removes
  // the variable.
  if (key.empty() || key.find('=') != std::string::npos) return false;
  return (value ? ::setenv(key.c_str(), value->c_str(), 1) : ::unsetenv(key.c_str())) == 0;
}

}  // namespace kx::platform
