/*
 * On POSIX these functions never find or write anything: HaveSystemProfileFunctions answers false,
 * lookups give no string, no names or the default, and writes fail. The tests that let the system
 * judge ours check this flag first and return before using any of them.
 */
#include "platform/system_profile.h"

namespace kx::platform {

// POSIX systems keep no profile functions of their own: ours is the only one.
bool HaveSystemProfileFunctions() { return false; }

std::optional<std::string> SystemProfileString(const std::string&, const std::string&,
                                               const std::string&) {
  return std::nullopt;
}

std::uint32_t SystemProfileInt(const std::string&, const std::string&, std::int32_t defaultValue,
                               const std::string&) {
  // For example -1 comes back as 4294967295, the same unsigned wrap ParseProfileInt gives a
  // default.
  return static_cast<std::uint32_t>(defaultValue);
}

std::vector<std::string> SystemProfileSectionNames(const std::string&) { return {}; }

std::vector<std::string> SystemProfileKeyNames(const std::string&, const std::string&) {
  return {};
}

bool SystemWriteProfileString(const std::string&, const std::string&, const std::string&,
                              const std::string&) {
  return false;
}

}  // namespace kx::platform
