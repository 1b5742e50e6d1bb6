#include "platform/ui_locale.h"

#include <cstddef>
#include <string_view>

#include "platform/environment.h"

namespace kx::platform {
namespace {

// LANGUAGE is a priority list ("ja:en"); only its first real entry counts,
// as gettext skips empty entries too.
std::string FirstListEntry(std::string_view list) {
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string_view entry = list.substr(0, colon);
    if (!entry.empty()) return std::string(entry);
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return {};
}

}  // namespace

std::string UserInterfaceLocale() {
  std::string chosen = FirstListEntry(EnvironmentVariable("LANGUAGE").value_or(""));
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (!chosen.empty()) break;
    chosen = EnvironmentVariable(name).value_or("");
  }
  return chosen;
}

}  // namespace kx::platform
