// The one UTF-8/UTF-16 border of the Windows code: texts convert both ways,
// what is no text is replaced in a text and refused in a file name.
#include "platform/win32/utf16.h"

#include <gtest/gtest.h>

namespace kx::platform {
namespace {

const std::wstring kLoneSurrogate = std::wstring(L"a") + static_cast<wchar_t>(0xD800) + L"b";

TEST(Utf16Test, TextsConvertBothWaysAndWhatIsNoTextIsReplaced) {
  struct Case {
    const char* what;
    std::string utf8;
    std::wstring utf16;
  };
  const Case both[] = {
      {"empty", "", L""},
      {"ASCII", "KX58-0001", L"KX58-0001"},
      {"Japanese", "\xE6\x9B\xB4\xE6\x96\xB0", L"\u66F4\u65B0"},
      {"beyond the BMP", "\xF0\x9F\x98\x80", L"\U0001F600"},
      {"a NUL inside", std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
  };
  for (const Case& c : both) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8);
    EXPECT_EQ(Utf8ToUtf16Path(c.utf8), c.utf16);
    EXPECT_EQ(Utf16ToUtf8Path(c.utf16), c.utf8);
  }
  // A board id from a driver shows even when it is no UTF-8; as a file name
  // it would lead to another file.
  EXPECT_EQ(Utf8ToUtf16("a\xFF"
                        "b"),
            L"a\uFFFDb");
  EXPECT_EQ(Utf8ToUtf16Path("a\xFF"
                            "b"),
            std::nullopt);
  EXPECT_EQ(Utf8ToUtf16Path("\xE6\x9B"), std::nullopt);  // cut short
  EXPECT_EQ(Utf16ToUtf8(kLoneSurrogate),
            "a\xEF\xBF\xBD"
            "b");
  EXPECT_EQ(Utf16ToUtf8Path(kLoneSurrogate), std::nullopt);
}

}  // namespace
}  // namespace kx::platform
