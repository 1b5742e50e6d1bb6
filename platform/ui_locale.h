// The language the user has chosen for programs' texts, as the system says.
#pragma once

#include <string>

namespace kx::platform {

// The user's interface language as a locale name, empty when none is set.
// POSIX: the first of LANGUAGE (its first non-empty colon-separated entry),
// LC_ALL, LC_MESSAGES and LANG that is set and not empty ("ja_JP.UTF-8",
// "C"). Windows: the user's default UI language ("ja-JP", "en-US").
std::string UserInterfaceLocale();

}  // namespace kx::platform
