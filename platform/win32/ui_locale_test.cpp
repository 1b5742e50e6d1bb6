#include "platform/ui_locale.h"

#include <gtest/gtest.h>

namespace kx::platform {
namespace {

// Windows names the user's interface language "ja-JP", "en-US": a language
// code of two or three lower-case letters first, which the string tables go by.
TEST(UiLocaleWindowsTest, TheUsersLanguageByItsLocaleName) {
  const std::string locale = UserInterfaceLocale();
  ASSERT_GE(locale.size(), 2u);
  const std::size_t dash = locale.find('-');
  const std::string language = locale.substr(0, dash);
  EXPECT_TRUE(language.size() == 2 || language.size() == 3) << locale;
  for (char c : language) EXPECT_TRUE(c >= 'a' && c <= 'z') << locale;
}

}  // namespace
}  // namespace kx::platform
