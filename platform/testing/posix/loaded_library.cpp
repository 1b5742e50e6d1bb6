#include "platform/testing/posix/loaded_library.h"

#include <dlfcn.h>

namespace kx::testing {

// Asks dladdr which loaded object contains the address and returns that object's file name;
// nullopt when dladdr finds none or gives no name.
std::optional<std::string> LoadedFileHolding(const void* address) {
  Dl_info info{};
  if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr) return std::nullopt;
  return std::string(info.dli_fname);
}

}  // namespace kx::testing
