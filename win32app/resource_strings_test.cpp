// The string tables in the program's resources against res/string_table.cpp,
// which they are made from, read back through the system's resource lookup.
#include "win32app/resource_strings.h"

#include <gtest/gtest.h>

#include "platform/win32/utf16.h"

namespace kx::win32app {
namespace {

HINSTANCE Module() { return GetModuleHandleW(nullptr); }

// Sets KX_LANG for one test and puts the old value back.
class ScopedLanguageVariable {
 public:
  explicit ScopedLanguageVariable(const wchar_t* value) {
    wchar_t old[16] = {};
    const DWORD length = GetEnvironmentVariableW(L"KX_LANG", old, 16);
    if (length > 0 && length < 16) old_ = old;
    SetEnvironmentVariableW(L"KX_LANG", value);
  }
  ~ScopedLanguageVariable() {
    SetEnvironmentVariableW(L"KX_LANG", old_.empty() ? nullptr : old_.c_str());
  }

 private:
  std::wstring old_;
};

// Every text of both languages comes out of the resources exactly as the
// table holds it: line breaks, quotes, the ideographic spaces, the trailing
// space of 410, the half-width katakana of the error codes.
TEST(ResourceStrings, EveryTextOfBothTablesIsTheTablesText) {
  ASSERT_FALSE(AllStrings().empty());
  for (const StringEntry& entry : AllStrings()) {
    EXPECT_EQ(platform::Utf16ToUtf8(LoadResourceString(Module(), entry.id, Language::kEnglish)),
              entry.english)
        << "string " << entry.id;
    EXPECT_EQ(platform::Utf16ToUtf8(LoadResourceString(Module(), entry.id, Language::kJapanese)),
              entry.japanese)
        << "string " << entry.id;
  }
}

TEST(ResourceStrings, IdsWithoutATextLoadAsEmpty) {
  for (const int id : {0, 15, 402, 407, 409, 600, 65535, -1, 70000}) {
    EXPECT_TRUE(LoadResourceString(Module(), id, Language::kEnglish).empty()) << id;
    EXPECT_TRUE(LoadResourceString(Module(), id, Language::kJapanese).empty()) << id;
  }
}

// The two tables are told apart by their resource language; neither is
// language-neutral, which the system's lookup would take before the user's
// own language.
TEST(ResourceStrings, TablesSitUnderTheirResourceLanguages) {
  EXPECT_EQ(ResourceLanguage(Language::kJapanese), MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
  EXPECT_EQ(ResourceLanguage(Language::kEnglish), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  const HRSRC japanese = FindResourceExW(Module(), RT_STRING, MAKEINTRESOURCEW(101 / 16 + 1),
                                         MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT));
  const HRSRC english = FindResourceExW(Module(), RT_STRING, MAKEINTRESOURCEW(101 / 16 + 1),
                                        MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  ASSERT_NE(japanese, nullptr);
  ASSERT_NE(english, nullptr);
  EXPECT_NE(japanese, english);
}

// What LoadStringW reads for this user is the table SystemPickedLanguage
// names: the two agree on the system's own choice.
TEST(ResourceStrings, SystemPickAgreesWithLoadString) {
  wchar_t text[256] = {};
  ASSERT_GT(LoadStringW(Module(), 302, text, 256), 0);
  const Language picked = SystemPickedLanguage(Module());
  EXPECT_EQ(std::wstring(text), LoadResourceString(Module(), 302, picked));
}

TEST(ResourceStrings, KxLangForcesEitherTable) {
  struct Case {
    const wchar_t* value;
    std::optional<Language> forced;
  };
  const Case cases[] = {
      {L"ja", Language::kJapanese}, {L"en", Language::kEnglish},
      {L"de", std::nullopt},        {L"", std::nullopt},
      {nullptr, std::nullopt},      {L"japanese-and-more", std::nullopt},
  };
  for (const Case& c : cases) {
    ScopedLanguageVariable variable(c.value);
    const std::string shown = c.value == nullptr ? "(unset)" : platform::Utf16ToUtf8(c.value);
    EXPECT_EQ(ForcedLanguage(), c.forced) << shown;
    EXPECT_EQ(DialogLanguage(Module()), c.forced.value_or(SystemPickedLanguage(Module()))) << shown;
  }
}

}  // namespace
}  // namespace kx::win32app
