/*
 * Reads the /proc/self/exe link for the running program's path, giving nothing when that link
 * cannot be read.
 */
#include <unistd.h>

#include <climits>

#include "platform/executable_name.h"

namespace kx::platform {

std::optional<std::string> ExecutablePath() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return std::nullopt;
  return std::string(path, static_cast<std::size_t>(n));
}

}  // namespace kx::platform
