// CStartDlg and the About box driven by messages: the page's texts in both
// languages, the About entry of the system menu, Next and Cancel.
#include "win32app/start_dlg.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/win32/utf16.h"
#include "win32app/about_dlg.h"
#include "win32app/dialog_owner.h"
#include "win32app/resource.h"
#include "win32app/testing/layout_check.h"
#include "win32app/testing/modal_run.h"

namespace kx::win32app {
namespace {

using testing::ControlText;
using testing::DialogRobot;
using testing::LayoutProblems;
using testing::RunModalScript;
using testing::WindowText;

constexpr const wchar_t* kStartCaption = L"KX-Update Step1";
constexpr const wchar_t* kAboutCaption = L"バージョン情報 DERadori";

HINSTANCE Module() { return GetModuleHandleW(nullptr); }

// The text and id of each item of a menu.
struct MenuItem {
  UINT id;
  bool separator;
  std::string text;
  bool operator==(const MenuItem&) const = default;
};
std::vector<MenuItem> MenuItems(HMENU menu) {
  std::vector<MenuItem> items;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    wchar_t text[128] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STRING;
    info.dwTypeData = text;
    info.cch = 128;
    GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info);
    items.push_back({info.wID, (info.fType & MFT_SEPARATOR) != 0, platform::Utf16ToUtf8(text)});
  }
  return items;
}

struct StartSeen {
  std::string caption;
  std::vector<std::string> texts;  // 1001, 1004..1007, Next, Cancel
  std::vector<MenuItem> menuEnd;   // the system menu's last two items
  bool bigIcon = false;
  bool smallIcon = false;
  std::vector<std::string> layout;
};

StartSeen LookAtStart(HWND dialog) {
  StartSeen seen;
  seen.caption = WindowText(dialog);
  for (const int id : {IDC_START_INTRO, IDC_START_CAUTION, IDC_START_EXIT_APPS, IDC_START_REBOOT,
                       IDC_START_CLICK_NEXT, IDOK, IDCANCEL}) {
    seen.texts.push_back(ControlText(dialog, id));
  }
  const std::vector<MenuItem> menu = MenuItems(GetSystemMenu(dialog, FALSE));
  if (menu.size() >= 2) seen.menuEnd.assign(menu.end() - 2, menu.end());
  seen.bigIcon = SendMessageW(dialog, WM_GETICON, ICON_BIG, 0) != 0;
  seen.smallIcon = SendMessageW(dialog, WM_GETICON, ICON_SMALL, 0) != 0;
  seen.layout = LayoutProblems(dialog);
  return seen;
}

// The page in either language: the string table's texts, the template's
// caption, the About entry below a separator at the end of the system menu,
// the icon, and nothing cut or overlapping.
TEST(CStartDlg, ShowsThePageInEitherLanguage) {
  for (const Language language : {Language::kEnglish, Language::kJapanese}) {
    StartSeen seen;
    bool updateRan = false;
    INT_PTR result = 0;
    CStartDlg start(Module(), language, [&] { updateRan = true; });
    EXPECT_TRUE(RunModalScript([&] { result = start.DoModal(nullptr); },
                               [&](DialogRobot& robot) {
                                 const HWND dialog = robot.WaitForCaption(kStartCaption);
                                 if (dialog == nullptr) return;
                                 seen = LookAtStart(dialog);
                                 testing::Click(dialog, IDCANCEL);
                               }));
    EXPECT_EQ(seen.caption, "KX-Update Step1");
    std::vector<std::string> expected;
    for (const int id : {102, 103, 104, 105, 106, 301, 302}) {
      expected.push_back(LoadString(id, language));
    }
    EXPECT_EQ(seen.texts, expected);
    const std::vector<MenuItem> about = {{0, true, ""},
                                         {IDM_ABOUTBOX, false, LoadString(101, language)}};
    EXPECT_EQ(seen.menuEnd, about);
    EXPECT_TRUE(seen.bigIcon);
    EXPECT_TRUE(seen.smallIcon);
    EXPECT_EQ(seen.layout, std::vector<std::string>{});
    // Cancel ends the page without opening the update dialog.
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(updateRan);
  }
}

// Esc (a Cancel command) and the close box end it the same way.
TEST(CStartDlg, CloseBoxEndsItWithoutTheUpdate) {
  bool updateRan = false;
  INT_PTR result = 0;
  CStartDlg start(Module(), Language::kEnglish, [&] { updateRan = true; });
  RunModalScript([&] { result = start.DoModal(nullptr); },
                 [&](DialogRobot& robot) {
                   if (const HWND dialog = robot.WaitForCaption(kStartCaption)) {
                     PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
                   }
                 });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(updateRan);
}

// Next hides the page, runs the update dialog, then ends the page with OK.
TEST(CStartDlg, NextHidesThePageRunsTheUpdateAndEndsWithOk) {
  int updateRuns = 0;
  bool hiddenDuringUpdate = false;
  INT_PTR result = 0;
  CStartDlg start(Module(), Language::kEnglish, [&] {
    ++updateRuns;
    hiddenDuringUpdate = start.Handle() != nullptr && !IsWindowVisible(start.Handle());
  });
  RunModalScript([&] { result = start.DoModal(nullptr); },
                 [&](DialogRobot& robot) {
                   if (const HWND dialog = robot.WaitForCaption(kStartCaption)) {
                     testing::Click(dialog, IDOK);
                   }
                 });
  EXPECT_EQ(updateRuns, 1);
  EXPECT_TRUE(hiddenDuringUpdate);
  EXPECT_EQ(result, IDOK);
}

// The About entry opens the About box (the system keeps the command's low
// four bits for itself, so those do not matter); it shows its template
// unchanged, belongs to the page and closes with OK, Esc or its close box.
TEST(CStartDlg, AboutEntryOpensTheAboutBox) {
  struct Close {
    WPARAM command;
    std::function<void(HWND)> close;
  };
  const Close closes[] = {
      {IDM_ABOUTBOX, [](HWND about) { testing::Click(about, IDOK); }},
      {IDM_ABOUTBOX | 0x3, [](HWND about) { testing::Click(about, IDCANCEL); }},
      {IDM_ABOUTBOX, [](HWND about) { PostMessageW(about, WM_CLOSE, 0, 0); }},
  };
  for (const Close& c : closes) {
    std::vector<std::string> texts;
    HWND owner = nullptr;
    HWND page = nullptr;
    std::vector<std::string> layout;
    bool aboutGone = false;
    CStartDlg start(Module(), Language::kEnglish, nullptr);
    SetMainWindow(&start);
    RunModalScript([&] { start.DoModal(nullptr); },
                   [&](DialogRobot& robot) {
                     page = robot.WaitForCaption(kStartCaption);
                     if (page == nullptr) return;
                     PostMessageW(page, WM_SYSCOMMAND, c.command, 0);
                     const HWND about = robot.WaitForCaption(kAboutCaption);
                     if (about == nullptr) return;
                     owner = GetWindow(about, GW_OWNER);
                     texts = {WindowText(about), ControlText(about, IDOK)};
                     layout = LayoutProblems(about);
                     c.close(about);
                     aboutGone = testing::WaitFor([&] { return !IsWindow(about); });
                     testing::Click(page, IDCANCEL);
                   });
    SetMainWindow(nullptr);
    EXPECT_EQ(texts, (std::vector<std::string>{"バージョン情報 DERadori", "OK"}));
    EXPECT_EQ(owner, page);
    EXPECT_EQ(layout, std::vector<std::string>{});
    EXPECT_TRUE(aboutGone);
  }
}

// The About box's lines: the program's version, and the notice; the same in
// every language.
TEST(CAboutDlg, ShowsTheVersionLine) {
  std::vector<std::string> statics;
  CAboutDlg about(Module());
  RunModalScript([&] { about.DoModal(nullptr); },
                 [&](DialogRobot& robot) {
                   const HWND box = robot.WaitForCaption(kAboutCaption);
                   if (box == nullptr) return;
                   for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
                        child = GetWindow(child, GW_HWNDNEXT)) {
                     statics.push_back(WindowText(child));
                   }
                   testing::Click(box, IDOK);
                 });
  EXPECT_NE(std::find(statics.begin(), statics.end(), "DERadori Version 1.0"), statics.end());
}

}  // namespace
}  // namespace kx::win32app
