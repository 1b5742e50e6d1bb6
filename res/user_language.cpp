#include "res/user_language.h"

#include <string_view>

#include "platform/ui_locale.h"

namespace kx {
namespace {

// A prefix test also takes the alias "japanese" of the C library's locale list.
Language LanguageOfLocale(std::string_view locale) {
  return locale.starts_with("ja") ? Language::kJapanese : Language::kEnglish;
}

}  // namespace

Language UserInterfaceLanguage() { return LanguageOfLocale(platform::UserInterfaceLocale()); }

std::optional<Language> ParseLanguage(std::string_view text) {
  if (text == "en") {
    return Language::kEnglish;
  }
  if (text == "ja") {
    return Language::kJapanese;
  }
  return std::nullopt;
}

}  // namespace kx
