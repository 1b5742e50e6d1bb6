// The update dialog's window over template 129, driven by messages, on an
// in-process driver whose events a second thread hands over one at a time,
// as a driver's own thread would: the compacted layout, each ending with its
// message box, the board choice, and a window that stays alive while the
// run waits.
#include "win32app/next_dlg_window.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "platform/executable_name.h"
#include "tests/fake_driver.h"
#include "tests/package_fixture.h"
#include "tests/scratch_dir.h"
#include "tests/srecord_fixture.h"
#include "win32app/resource.h"
#include "win32app/testing/gated_driver.h"
#include "win32app/testing/layout_check.h"
#include "win32app/testing/modal_run.h"

namespace kx::win32app {
namespace {

using kx::testing::FakeDriver;
using kx::testing::FixturePackage;
using kx::testing::PatternBytes;
using kx::testing::ScratchDir;
using kx::testing::StoredPackage;
using kx::testing::WriteFileBytes;
using testing::Click;
using testing::ControlEnabled;
using testing::ControlRect;
using testing::ControlShown;
using testing::ControlText;
using testing::DialogRobot;
using testing::GatedDriver;
using testing::MessageBoxView;
using testing::WaitFor;
using testing::WindowText;

constexpr const wchar_t* kCaption = L"KX-Update Step2";

std::string Text(int id, Language language = Language::kEnglish) {
  return LoadString(id, language);
}

// The log as the edit control holds it after initialisation.
std::string InitLog(Language language = Language::kEnglish) {
  std::string log;
  for (const int id : {502, 501, 503, 501, 504, 501}) log += Text(id, language);
  return log;
}

// The control with the keyboard focus on `dialog`'s thread.
HWND FocusedControl(HWND dialog) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info);
  return info.hwndFocus;
}

FixturePackage NewerPackage() {
  return {{{"01_02_00", PatternBytes(40, 1)},
           {"01_02_00", PatternBytes(30, 2)},
           {"01_02_00", PatternBytes(20, 3)},
           {"01_01_00", PatternBytes(10, 4)}}};
}

// A scratch folder with a package newer than the board's firmware.
class NextDlgWindowTest : public ::testing::Test {
 public:
  void SetUp() override {
    driver.slots = {"KX58-0001"};
    driver.versions = {{3, "V01.01.00"}, {5, "V01.01.00"}, {9, "V01.00.00"}};
    WriteFileBytes("DERadori.kx", StoredPackage(NewerPackage(), 3));
  }

  // Runs the dialog while `script` plays the user; the dialog's result.
  INT_PTR Run(const std::function<void(DialogRobot&, HWND)>& script,
              Language language = Language::kEnglish) {
    NextDlgOptions options;
    options.language = language;
    options.lockBoard = false;
    CNextDlgWindow window(GetModuleHandleW(nullptr), driver, options);
    INT_PTR result = 0;
    EXPECT_TRUE(testing::RunModalScript([&] { result = window.RunModal(nullptr); },
                                        [&](DialogRobot& robot) {
                                          const HWND dialog = robot.WaitForCaption(kCaption);
                                          ASSERT_NE(dialog, nullptr);
                                          script(robot, dialog);
                                        }))
        << "the script did not end the dialog";
    return result;
  }

  // The next message box: its text, caption, icon and buttons checked
  // against what the dialog asks for, then answered.
  void ExpectBox(DialogRobot& robot, int message, LPCWSTR icon, int answer,
                 Language language = Language::kEnglish) {
    const std::optional<MessageBoxView> box = robot.WaitForMessageBox();
    ASSERT_TRUE(box) << "message " << message << " did not come";
    EXPECT_EQ(box->text, Text(message, language));
    EXPECT_EQ(box->caption, platform::ExecutableBaseName());
    EXPECT_EQ(box->icon, LoadIconW(nullptr, icon)) << "message " << message;
    if (answer == IDOK) {
      EXPECT_EQ(box->buttons, std::vector<int>{IDOK});
    } else {
      EXPECT_EQ(box->buttons, (std::vector<int>{IDYES, IDNO}));
    }
    robot.Answer(*box, answer);
  }

  static bool Ready(HWND dialog) { return ControlEnabled(dialog, IDOK); }

  ScratchDir dir;
  GatedDriver driver;
};

// The window opens compacted: the version table and the time estimate
// hidden; the log, the status line and the buttons where they belong; the
// window's width kept and its height 210. The pixel figures are those of the
// template's font at 100 %, whose dialog units are 6 x 12 pixels: with
// other units (another scaling, a substitute font) they move with them.
TEST_F(NextDlgWindowTest, OpensCompactedWithOnlyItsUsedControlsShown) {
  std::vector<int> shownUnused;
  std::map<int, RECT> places;
  RECT window{};
  RECT dialogUnits{0, 0, 281, 178};
  RECT log{0, 0, 267, 57}, line{0, 0, 267, 8}, button{0, 0, 50, 14};
  RECT units{0, 0, 4, 8};
  std::vector<std::string> layout;
  const INT_PTR result = Run([&](DialogRobot&, HWND dialog) {
    ASSERT_TRUE(WaitFor([&] { return Ready(dialog); }));
    for (const int id : {1003, 1004, 1005, 1010, 1013, 1014, 1019, 1022, 1023, 1024,
                         1025, 1006, 1015, 1017, 1020, 1007, 1016, 1018, 1021, 1008}) {
      if (ControlShown(dialog, id)) shownUnused.push_back(id);
    }
    for (const int id : {IDC_NEXT_LOG, IDC_NEXT_STATUS, IDOK, IDCANCEL}) {
      EXPECT_TRUE(ControlShown(dialog, id)) << id;
      places[id] = ControlRect(dialog, id);
    }
    GetWindowRect(dialog, &window);
    for (RECT* rect : {&units, &dialogUnits, &log, &line, &button}) MapDialogRect(dialog, rect);
    AdjustWindowRectEx(&dialogUnits, static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongW(dialog, GWL_EXSTYLE)));
    layout = testing::LayoutProblems(dialog);
    Click(dialog, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(shownUnused, std::vector<int>{});
  EXPECT_EQ(layout, std::vector<std::string>{});
  const auto x = [&](int pixels) { return MulDiv(pixels, units.right, 6); };
  const auto y = [&](int pixels) { return MulDiv(pixels, units.bottom, 12); };
  EXPECT_EQ(window.bottom - window.top, y(210));
  EXPECT_EQ(window.right - window.left, dialogUnits.right - dialogUnits.left);
  const struct {
    int id;
    POINT at;
    RECT size;
  } expected[] = {{IDC_NEXT_LOG, {10, 20}, log},
                  {IDC_NEXT_STATUS, {10, 120}, line},
                  {IDOK, {260, 140}, button},
                  {IDCANCEL, {340, 140}, button}};
  for (const auto& e : expected) {
    const RECT& r = places[e.id];
    EXPECT_EQ(r.left, x(e.at.x)) << e.id;
    EXPECT_EQ(r.top, y(e.at.y)) << e.id;
    EXPECT_EQ(r.right - r.left, e.size.right) << e.id;
    if (e.id != IDC_NEXT_LOG) {
      EXPECT_EQ(r.bottom - r.top, e.size.bottom) << e.id;
    }
  }
  // The log keeps its height unless the bar under it needed the room.
  EXPECT_LE(places[IDC_NEXT_LOG].bottom - places[IDC_NEXT_LOG].top, log.bottom);
  EXPECT_TRUE(driver.deleted);
}

// Ready: the initialisation's log, the status line, the button texts, the
// board line; the bar waits for the first write.
TEST_F(NextDlgWindowTest, ReadyShowsLogStatusButtonsAndBoard) {
  for (const Language language : {Language::kEnglish, Language::kJapanese}) {
    std::map<int, std::string> texts;
    bool barShown = true;
    bool boardShown = false;
    std::vector<std::string> layout;
    Run(
        [&](DialogRobot&, HWND dialog) {
          ASSERT_TRUE(WaitFor([&] { return Ready(dialog); }));
          for (const int id : {IDC_NEXT_LOG, IDC_NEXT_STATUS, IDOK, IDCANCEL, IDC_NEXT_BOARD}) {
            texts[id] = ControlText(dialog, id);
          }
          barShown = ControlShown(dialog, IDC_NEXT_PROGRESS);
          boardShown = ControlShown(dialog, IDC_NEXT_BOARD);
          layout = testing::LayoutProblems(dialog);
          Click(dialog, IDCANCEL);
        },
        language);
    EXPECT_EQ(texts[IDC_NEXT_LOG], InitLog(language));
    EXPECT_EQ(texts[IDC_NEXT_STATUS], Text(204, language));
    EXPECT_EQ(texts[IDOK], Text(303, language));
    EXPECT_EQ(texts[IDCANCEL], Text(302, language));
    EXPECT_EQ(texts[IDC_NEXT_BOARD],
              language == Language::kEnglish ? "Board: KX58-0001" : "ボード: KX58-0001");
    EXPECT_FALSE(barShown);
    EXPECT_TRUE(boardShown);
    EXPECT_EQ(layout, std::vector<std::string>{});
  }
}

// Start to completion: while each event is taken, the log shows the
// percentage and the bar follows it; Start and Cancel stay disabled; the
// run ends with message 107 (information) over the dialog, which then ends
// with OK.
TEST_F(NextDlgWindowTest, CompleteRunFollowsTheEventsAndEndsWithOk) {
  std::vector<std::pair<std::string, LRESULT>> steps;  // log end, bar position
  bool buttonsDisabled = true;
  std::string statusWhileWriting;
  HWND boxOwner = nullptr, updateDialog = nullptr;
  LRESULT barAtEnd = 0;
  const INT_PTR result = Run([&](DialogRobot& robot, HWND dialog) {
    ASSERT_TRUE(WaitFor([&] { return Ready(dialog); }));
    Click(dialog, IDOK);
    // FPGA1: 14, 15, then 17 at 50 and 100; at 100 the run goes straight
    // on to FPGA2, whose line then ends the log while the bar stays full.
    for (int event = 0; event < 4; ++event) {
      ASSERT_TRUE(driver.Release());
      if (event < 2) continue;
      const std::string end = event == 2 ? "50[%]" : Text(501) + Text(506);
      WaitFor([&] { return ControlText(dialog, IDC_NEXT_LOG).ends_with(end); });
      const std::string log = ControlText(dialog, IDC_NEXT_LOG);
      steps.emplace_back(log.substr(log.size() - std::min<std::size_t>(log.size(), 60)),
                         SendDlgItemMessageW(dialog, IDC_NEXT_PROGRESS, PBM_GETPOS, 0, 0));
      buttonsDisabled =
          buttonsDisabled && !ControlEnabled(dialog, IDOK) && !ControlEnabled(dialog, IDCANCEL);
      statusWhileWriting = ControlText(dialog, IDC_NEXT_STATUS);
    }
    // The other three components' events.
    const HWND box = testing::ReleaseUntilMessageBox(robot, driver);
    ASSERT_NE(box, nullptr);
    boxOwner = GetWindow(box, GW_OWNER);
    updateDialog = dialog;
    barAtEnd = SendDlgItemMessageW(dialog, IDC_NEXT_PROGRESS, PBM_GETPOS, 0, 0);
    ExpectBox(robot, 107, IDI_ASTERISK, IDOK);
  });
  EXPECT_EQ(result, IDOK);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_TRUE(steps[0].first.ends_with(Text(505) + "50[%]")) << steps[0].first;
  EXPECT_EQ(steps[0].second, 50);
  EXPECT_TRUE(steps[1].first.ends_with(Text(505) + Text(501) + Text(506))) << steps[1].first;
  EXPECT_EQ(steps[1].second, 100);
  EXPECT_TRUE(buttonsDisabled);
  EXPECT_EQ(statusWhileWriting, Text(205));
  EXPECT_EQ(barAtEnd, 100);
  EXPECT_EQ(boxOwner, updateDialog);
  EXPECT_EQ(driver.written.size(), 4u);
}

// While the run waits for the driver the window is alive: it can be moved,
// answers messages sent to it, and its close box, Esc and Cancel do not end
// it; the run then completes as if nothing had happened.
TEST_F(NextDlgWindowTest, WhileWaitingTheWindowMovesAndCannotBeClosed) {
  bool moved = false;
  bool stillOpen = false;
  const INT_PTR result = Run([&](DialogRobot& robot, HWND dialog) {
    ASSERT_TRUE(WaitFor([&] { return Ready(dialog); }));
    Click(dialog, IDOK);
    ASSERT_TRUE(WaitFor([&] { return driver.Holding(); }));  // the run waits for event 14
    RECT before;
    GetWindowRect(dialog, &before);
    SetWindowPos(dialog, nullptr, before.left + 40, before.top + 30, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT after;
    GetWindowRect(dialog, &after);
    moved = after.left == before.left + 40 && after.top == before.top + 30;
    PostMessageW(dialog, WM_SYSCOMMAND, SC_CLOSE, 0);
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    Click(dialog, IDCANCEL);
    // Each round trip ends after the thread has taken what was queued before.
    for (int round = 0; round < 4; ++round) {
      DWORD_PTR ignored;
      SendMessageTimeoutW(dialog, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &ignored);
    }
    stillOpen = IsWindow(dialog) && IsWindowVisible(dialog);
    ASSERT_NE(testing::ReleaseUntilMessageBox(robot, driver), nullptr);
    ExpectBox(robot, 107, IDI_ASTERISK, IDOK);
  });
  EXPECT_TRUE(moved);
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(result, IDOK);
}

// A driver failure: message 406 (error), the log's failure line with the
// driver error's name, status 207, Start disabled, Cancel the way out.
TEST_F(NextDlgWindowTest, FailureEndsWithErrorSixAndCancel) {
  driver.answers = {{false, {{14, 0, 0}, {15, 0, 0}, {17, 40, 0}, {17, 60, 144}, {3, 0, 0}}}};
  std::string log, status;
  bool startEnabled = true, cancelEnabled = false, cancelFocused = false;
  const INT_PTR result = Run([&](DialogRobot& robot, HWND dialog) {
    ASSERT_TRUE(WaitFor([&] { return Ready(dialog); }));
    Click(dialog, IDOK);
    ASSERT_NE(testing::ReleaseUntilMessageBox(robot, driver), nullptr);
    ExpectBox(robot, 406, IDI_HAND, IDOK);
    WaitFor([&] { return ControlEnabled(dialog, IDCANCEL); });
    log = ControlText(dialog, IDC_NEXT_LOG);
    status = ControlText(dialog, IDC_NEXT_STATUS);
    startEnabled = ControlEnabled(dialog, IDOK);
    cancelEnabled = ControlEnabled(dialog, IDCANCEL);
    cancelFocused = WaitFor([&] { return FocusedControl(dialog) == GetDlgItem(dialog, IDCANCEL); });
    Click(dialog, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(log, InitLog() + Text(505) + Text(508) + "\r\n(kCAM_CAMERA_ROM_WRITE_ERROR)");
  EXPECT_EQ(status, Text(207));
  EXPECT_FALSE(startEnabled);
  EXPECT_TRUE(cancelEnabled);
  EXPECT_TRUE(cancelFocused);
}

// FPGA1 older than the board's: message 405 (question, Yes and No). No
// ends the run as cancelled; Yes writes it.
TEST_F(NextDlgWindowTest, OlderVersionQuestion) {
  driver.versions[3] = "V02.00.00";
  for (const int answer : {IDNO, IDYES}) {
    driver.written.clear();
    std::string log, status;
    bool cancelEnabled = false, cancelFocused = false;
    const INT_PTR result = Run([&](DialogRobot& robot, HWND dialog) {
      ASSERT_TRUE(WaitFor([&] { return Ready(dialog); }));
      Click(dialog, IDOK);
      ExpectBox(robot, 405, IDI_QUESTION, answer);
      if (answer == IDYES) {
        // FPGA1 is written; FPGA2 asks too, then everything is written.
        ASSERT_NE(testing::ReleaseUntilMessageBox(robot, driver), nullptr);
        ExpectBox(robot, 405, IDI_QUESTION, IDYES);
        ASSERT_NE(testing::ReleaseUntilMessageBox(robot, driver), nullptr);
        ExpectBox(robot, 107, IDI_ASTERISK, IDOK);
        return;
      }
      WaitFor([&] { return ControlEnabled(dialog, IDCANCEL); });
      log = ControlText(dialog, IDC_NEXT_LOG);
      status = ControlText(dialog, IDC_NEXT_STATUS);
      cancelEnabled = ControlEnabled(dialog, IDCANCEL);
      cancelFocused =
          WaitFor([&] { return FocusedControl(dialog) == GetDlgItem(dialog, IDCANCEL); });
      Click(dialog, IDCANCEL);
    });
    if (answer == IDNO) {
      EXPECT_EQ(result, IDCANCEL);
      EXPECT_EQ(log, InitLog() + Text(505) + Text(509));
      EXPECT_EQ(status, Text(207));
      EXPECT_TRUE(cancelEnabled);
      EXPECT_TRUE(cancelFocused);
      EXPECT_TRUE(driver.written.empty());
    } else {
      EXPECT_EQ(result, IDOK);
      EXPECT_EQ(driver.written.size(), 4u);
    }
  }
}

// The board's application firmware is the package's: message 410 with the
// warning icon, and the dialog ends with OK by itself.
TEST_F(NextDlgWindowTest, NotNeededEndsWithOkAfterTheWarning) {
  driver.versions[5] = "V01.02.00";
  const INT_PTR result =
      Run([&](DialogRobot& robot, HWND) { ExpectBox(robot, 410, IDI_EXCLAMATION, IDOK); });
  EXPECT_EQ(result, IDOK);
  EXPECT_TRUE(driver.written.empty());
}

// Each failure of the initialisation: its message with the error icon, the
// log's failure line, Start disabled, and Cancel ends the dialog.
TEST_F(NextDlgWindowTest, InitialisationFailuresStopWithTheirMessage) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    int message;
    std::string log;
  };
  const std::string checking = Text(502) + Text(501) + Text(503) + Text(508);
  const std::string opening = Text(502) + Text(501) + Text(503) + Text(501) + Text(504) + Text(508);
  const Case cases[] = {
      {"no board",
       [&] {
         driver.slots = {};
         driver.errorWithoutCamera = 2;
       },
       401, Text(502) + Text(508) + "\r\n(kCAM_API_INVALID_PARAM)"},
      {"no update files", [] { std::remove("DERadori.kx"); }, 403, checking},
      {"FPGA file holding S-records",
       [] { kx::testing::WriteFileText("KXFPGA1v2_0_0.rbf", kx::testing::SRecordText({1})); }, 408,
       checking},
      {"bad checksum",
       [] {
         auto plain = kx::testing::PlainPackage(StoredPackage(NewerPackage(), 3));
         plain[260] ^= 0x40;
         WriteFileBytes("DERadori.kx", kx::testing::StorePlain(plain, 3));
       },
       404, opening},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.arrange();
    std::string log;
    bool startEnabled = true;
    const INT_PTR result = Run([&](DialogRobot& robot, HWND dialog) {
      ExpectBox(robot, c.message, IDI_HAND, IDOK);
      WaitFor([&] { return ControlText(dialog, IDC_NEXT_LOG).size() >= c.log.size(); });
      log = ControlText(dialog, IDC_NEXT_LOG);
      startEnabled = ControlEnabled(dialog, IDOK);
      Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(log, c.log);
    EXPECT_FALSE(startEnabled);
    std::remove("KXFPGA1v2_0_0.rbf");
  }
}

// Two boards: the choice belongs to the update dialog; the chosen board is
// the one opened and named under the log. Closing the choice is reported as
// a missing board.
TEST_F(NextDlgWindowTest, BoardChoiceWithTwoBoards) {
  driver.slots = {"KX58-0002", "KX58-0001"};
  std::string board;
  HWND owner = nullptr, updateDialog = nullptr;
  INT_PTR result = Run([&](DialogRobot& robot, HWND dialog) {
    updateDialog = dialog;
    const HWND select = robot.WaitForWindow(testing::IsBoardChoice);
    ASSERT_NE(select, nullptr);
    owner = GetWindow(select, GW_OWNER);
    SendDlgItemMessageW(select, IDC_SELECT_BOARDS, CB_SETCURSEL, 1, 0);
    Click(select, IDOK);
    ASSERT_TRUE(WaitFor([&] { return Ready(dialog); }));
    board = ControlText(dialog, IDC_NEXT_BOARD);
    Click(dialog, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(owner, updateDialog);
  EXPECT_EQ(driver.createdWith, "KX58-0002");
  EXPECT_EQ(board, "Board: KX58-0002");

  driver.createdWith.clear();
  result = Run([&](DialogRobot& robot, HWND dialog) {
    const HWND select = robot.WaitForWindow(testing::IsBoardChoice);
    ASSERT_NE(select, nullptr);
    PostMessageW(select, WM_CLOSE, 0, 0);
    ExpectBox(robot, 401, IDI_HAND, IDOK);
    Click(dialog, IDCANCEL);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(driver.createdWith, "");
}

}  // namespace
}  // namespace kx::win32app
