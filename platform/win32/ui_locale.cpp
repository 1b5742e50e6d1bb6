#include "platform/ui_locale.h"

#include "platform/win32/windows_api.h"

#include "platform/win32/utf16.h"

namespace kx::platform {

// The language the user chose for Windows' own texts ("ja-JP"), which is the
// one the original program's resources follow.
std::string UserInterfaceLocale() {
  const LANGID language = ::GetUserDefaultUILanguage();
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  const int length =
      ::LCIDToLocaleName(MAKELCID(language, SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0);
  if (length <= 1) return {};
  return Utf16ToUtf8(std::wstring_view(name, static_cast<std::size_t>(length - 1)));
}

}  // namespace kx::platform
