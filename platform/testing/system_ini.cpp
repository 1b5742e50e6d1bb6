#include "platform/testing/system_ini.h"

#include "platform/system_profile.h"

namespace kx::testing {

std::optional<std::vector<SystemIniEntry>> SystemIniEntries(const std::string& path) {
  if (!platform::HaveSystemProfileFunctions()) return std::nullopt;
  std::vector<SystemIniEntry> entries;
  for (const std::string& section : platform::SystemProfileSectionNames(path)) {
    for (const std::string& key : platform::SystemProfileKeyNames(section, path)) {
      // Listed by the system, so found by it: its value, maybe empty.
      entries.push_back(
          {section, key, platform::SystemProfileString(section, key, path).value_or("")});
    }
  }
  return entries;
}

}  // namespace kx::testing
