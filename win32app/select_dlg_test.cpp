// CSelectDlg driven by messages: the sorted list, the preselection, OK, and
// the ways to close it without a choice.
#include "win32app/select_dlg.h"

#include <gtest/gtest.h>

#include "platform/win32/utf16.h"
#include "win32app/resource.h"
#include "win32app/testing/layout_check.h"
#include "win32app/testing/modal_run.h"

namespace kx::win32app {
namespace {

using testing::ControlEnabled;
using testing::ControlText;
using testing::DialogRobot;
using testing::LayoutProblems;
using testing::RunModalScript;

// What the dialog showed when it came up.
struct Seen {
  std::string caption;
  std::string prompt;
  std::vector<std::string> entries;
  int selected = -1;
  bool listEnabled = false;
  std::vector<std::string> layout;
};

Seen Look(HWND dialog) {
  Seen seen;
  seen.caption = testing::WindowText(dialog);
  seen.prompt = ControlText(dialog, IDC_SELECT_PROMPT);
  const HWND list = GetDlgItem(dialog, IDC_SELECT_BOARDS);
  const auto count = SendMessageW(list, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    wchar_t entry[64] = {};
    SendMessageW(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry));
    seen.entries.push_back(platform::Utf16ToUtf8(entry));
  }
  seen.selected = static_cast<int>(SendMessageW(list, CB_GETCURSEL, 0, 0));
  seen.listEnabled = ControlEnabled(dialog, IDC_SELECT_BOARDS);
  seen.layout = LayoutProblems(dialog);
  return seen;
}

HWND WaitForSelect(DialogRobot& robot) { return robot.WaitForWindow(testing::IsBoardChoice); }

// Opens the dialog on `ids`, lets `act` close it, and says what it showed,
// how it ended and what it chose.
struct Outcome {
  Seen seen;
  INT_PTR result = 0;
  std::string chosen;
};
Outcome RunSelect(const std::vector<std::string>& ids, Language language,
                  const std::function<void(HWND)>& act) {
  Outcome outcome;
  CSelectDlg dialog(GetModuleHandleW(nullptr), ids, language);
  EXPECT_TRUE(RunModalScript([&] { outcome.result = dialog.DoModal(nullptr); },
                             [&](DialogRobot& robot) {
                               const HWND window = WaitForSelect(robot);
                               if (window == nullptr) return;
                               outcome.seen = Look(window);
                               act(window);
                             }));
  outcome.chosen = dialog.GetSelectedBoard();
  return outcome;
}

void ClickOk(HWND dialog) { testing::Click(dialog, IDOK); }

// Reported B, A: listed A, B with A chosen when OK is clicked untouched.
TEST(CSelectDlg, ListsSortedAndPreselectsTheFirst) {
  const Outcome outcome = RunSelect({"KX58-0002", "KX58-0001"}, Language::kEnglish, ClickOk);
  EXPECT_EQ(outcome.seen.entries, (std::vector<std::string>{"KX58-0001", "KX58-0002"}));
  EXPECT_EQ(outcome.seen.selected, 0);
  EXPECT_TRUE(outcome.seen.listEnabled);
  EXPECT_EQ(outcome.result, IDOK);
  EXPECT_EQ(outcome.chosen, "KX58-0001");
}

TEST(CSelectDlg, OkChoosesTheSelectedEntry) {
  const Outcome outcome =
      RunSelect({"KX58-0003", "KX58-0001", "KX58-0002"}, Language::kEnglish, [](HWND dialog) {
        SendDlgItemMessageW(dialog, IDC_SELECT_BOARDS, CB_SETCURSEL, 2, 0);
        ClickOk(dialog);
      });
  EXPECT_EQ(outcome.result, IDOK);
  EXPECT_EQ(outcome.chosen, "KX58-0003");
}

// The id handed back is the driver's, byte for byte, even where its bytes
// are no UTF-8 and show as a replacement character.
TEST(CSelectDlg, TheChosenIdIsTheListedOneByteForByte) {
  const std::string odd = "KX58-\xff\x01";
  const Outcome outcome = RunSelect({"KX58-0001", odd}, Language::kEnglish, [](HWND dialog) {
    // Wherever the list sorted it: the entry that is not KX58-0001.
    const LRESULT plain =
        SendDlgItemMessageW(dialog, IDC_SELECT_BOARDS, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(L"KX58-0001"));
    SendDlgItemMessageW(dialog, IDC_SELECT_BOARDS, CB_SETCURSEL, plain == 0 ? 1 : 0, 0);
    ClickOk(dialog);
  });
  EXPECT_EQ(outcome.chosen, odd);
}

TEST(CSelectDlg, OneIdIsListedDisabled) {
  const Outcome outcome = RunSelect({"KX58-0001"}, Language::kEnglish, ClickOk);
  EXPECT_FALSE(outcome.seen.listEnabled);
  EXPECT_EQ(outcome.chosen, "KX58-0001");
}

// Esc, the close box and a Cancel command all end it without a choice.
TEST(CSelectDlg, ClosingWithoutOkChoosesNothing) {
  const std::vector<std::function<void(HWND)>> closes = {
      [](HWND dialog) { testing::Click(dialog, IDCANCEL); },
      [](HWND dialog) { PostMessageW(dialog, WM_CLOSE, 0, 0); },
      [](HWND dialog) { PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); },
  };
  for (const auto& close : closes) {
    const Outcome outcome = RunSelect({"KX58-0002", "KX58-0001"}, Language::kEnglish, close);
    EXPECT_EQ(outcome.result, IDCANCEL);
    EXPECT_EQ(outcome.chosen, "");
  }
}

TEST(CSelectDlg, CaptionAndPromptInEitherLanguageWithNothingCut) {
  for (const Language language : {Language::kEnglish, Language::kJapanese}) {
    const Outcome outcome =
        RunSelect({"KX58-0002", "KX58-0001", "KX58-0003"}, language, [](HWND d) { ClickOk(d); });
    EXPECT_EQ(outcome.seen.caption, LoadString(601, language));
    EXPECT_EQ(outcome.seen.prompt, LoadString(206, language));
    EXPECT_EQ(outcome.seen.layout, std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace kx::win32app
