// The message boxes' styles, and what the system puts on screen for them.
#include "win32app/message_box.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/win32/utf16.h"
#include "win32app/testing/dialog_robot.h"

namespace kx::win32app {
namespace {

struct StyleCase {
  MessageIcon icon;
  MessageButtons buttons;
  UINT style;
  LPCWSTR systemIcon;  // what the box must show
  std::vector<int> shownButtons;
};

const StyleCase kStyles[] = {
    {MessageIcon::kError, MessageButtons::kOk, MB_OK | MB_ICONERROR, IDI_HAND, {IDOK}},
    {MessageIcon::kWarning, MessageButtons::kOk, MB_OK | MB_ICONWARNING, IDI_EXCLAMATION, {IDOK}},
    // A box asked for without an icon gets the warning icon.
    {MessageIcon::kNone, MessageButtons::kOk, MB_OK | MB_ICONWARNING, IDI_EXCLAMATION, {IDOK}},
    {MessageIcon::kQuestion,
     MessageButtons::kYesNo,
     MB_YESNO | MB_ICONQUESTION,
     IDI_QUESTION,
     {IDYES, IDNO}},
    {MessageIcon::kInformation,
     MessageButtons::kOk,
     MB_OK | MB_ICONINFORMATION,
     IDI_ASTERISK,
     {IDOK}},
};

TEST(MessageBoxStyle, IconAndButtonsAsAsked) {
  for (const StyleCase& c : kStyles) {
    EXPECT_EQ(MessageBoxStyle(c.icon, c.buttons), c.style) << static_cast<int>(c.icon);
  }
}

TEST(MessageBoxAnswer, YesOnlyForYes) {
  EXPECT_EQ(MessageBoxAnswer(IDYES, MessageButtons::kYesNo), MessageAnswer::kYes);
  EXPECT_EQ(MessageBoxAnswer(IDNO, MessageButtons::kYesNo), MessageAnswer::kNo);
  // A box that could not be shown declines.
  EXPECT_EQ(MessageBoxAnswer(0, MessageButtons::kYesNo), MessageAnswer::kNo);
  EXPECT_EQ(MessageBoxAnswer(IDOK, MessageButtons::kOk), MessageAnswer::kOk);
  EXPECT_EQ(MessageBoxAnswer(0, MessageButtons::kOk), MessageAnswer::kOk);
}

// The system's own message box, shown with each style: it carries the
// caption and the text as given (Japanese included), the system's icon for
// the style and its buttons, and reports the button that was clicked.
TEST(SystemMessageBox, ShowsWhatTheStyleAsksFor) {
  const std::string text = "アップデートに失敗しました。\n(Error Code:06)";
  for (const StyleCase& c : kStyles) {
    const int answerWith = c.shownButtons.back();
    testing::MessageBoxView seen;
    std::thread user([&] {
      testing::DialogRobot robot;
      if (auto box = robot.WaitForMessageBox()) {
        seen = *box;
        robot.Answer(*box, answerWith);
      }
    });
    const int result = SystemMessageBox(nullptr, platform::Utf8ToUtf16(text), L"DERadori", c.style);
    user.join();
    EXPECT_EQ(result, answerWith);
    EXPECT_EQ(seen.caption, "DERadori");
    EXPECT_EQ(seen.text, text);
    EXPECT_EQ(seen.buttons, c.shownButtons);
    EXPECT_EQ(seen.icon, LoadIconW(nullptr, c.systemIcon)) << "style " << c.style;
  }
}

}  // namespace
}  // namespace kx::win32app
