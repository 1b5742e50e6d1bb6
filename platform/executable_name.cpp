/*
 * Reduces a path to a program's bare name, dropping the folder part and the last extension, and
 * applies this to the running program's path when it is known.
 */
#include "platform/executable_name.h"

namespace kx::platform {

std::string BaseNameOf(const std::string& path) {
#ifdef _WIN32
  // A drive colon also ends the folder part here, so "C:DERadori.exe" gives "DERadori".
  const std::size_t slash = path.find_last_of("/\\:");
#else
  const std::size_t slash = path.rfind('/');
#endif
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  std::size_t dot = name.rfind('.');
  // The dot > 0 test keeps a name such as ".hidden" whole; only the last extension goes, so
  // "a.tar.gz" gives "a.tar".
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  return name;
}

std::string ExecutableBaseName() {
  const std::optional<std::string> path = ExecutablePath();
  return path ? BaseNameOf(*path) : std::string();
}

}  // namespace kx::platform
