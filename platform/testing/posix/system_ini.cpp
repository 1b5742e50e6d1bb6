#include "platform/testing/system_ini.h"

namespace kx::testing {

// Gives nullopt for every name, without looking anything up.
std::optional<std::vector<SystemIniEntry>> SystemIniEntries(const std::string&) {
  return std::nullopt;
}

}  // namespace kx::testing
