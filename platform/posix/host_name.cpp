#include "platform/host_name.h"

#include <unistd.h>

namespace kx::platform {

std::string HostName() {
  char name[256] = {};  // POSIX allows 255 bytes; a name that fills it may lack its end
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace kx::platform
