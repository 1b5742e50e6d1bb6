#include "platform/testing/posix/host_name.h"

#include <unistd.h>

namespace kx::testing {

// Returns the name gethostname gives, or empty text when the call fails.
std::string SystemHostName() {
  char host[256] = {};
  // Passing one byte less than the zeroed buffer keeps a terminating null even when the name is
  // cut short.
  if (::gethostname(host, sizeof host - 1) != 0) return {};
  return host;
}

}  // namespace kx::testing
