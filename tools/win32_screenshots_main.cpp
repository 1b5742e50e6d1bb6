// DERadori-win32-screenshots.exe: puts every dialog and message box of DERadori.exe
// on screen, one after another, in the language the system picks for the
// user as the wizard does (KX_LANG forces one), and lets the caller
// photograph each (scripts/screenshots, under Wine on Xvfb, once with an
// English and once with a Japanese user interface). For each picture it
// writes one line to standard output,
//     shot NAME LEFT TOP RIGHT BOTTOM
// (the part of the screen to take, in pixels), and waits for a line on
// standard input, sent once the picture is taken. Ends with "done".
//
// The dialogs are the wizard's own classes on its resources; the update
// dialog runs on an in-process driver whose events the script hands over,
// so each state (ready, writing at 40 %, failed, declined) is the real one.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "tests/package_fixture.h"
#include "tests/scratch_dir.h"
#include "tests/srecord_fixture.h"
#include "win32app/about_dlg.h"
#include "win32app/dialog_owner.h"
#include "win32app/next_dlg_window.h"
#include "win32app/resource.h"
#include "win32app/resource_strings.h"
#include "win32app/select_dlg.h"
#include "win32app/start_dlg.h"
#include "win32app/testing/gated_driver.h"
#include "win32app/testing/modal_run.h"

namespace {

using kx::Language;
using kx::win32app::testing::Click;
using kx::win32app::testing::ControlEnabled;
using kx::win32app::testing::ControlText;
using kx::win32app::testing::DialogRobot;
using kx::win32app::testing::GatedDriver;
using kx::win32app::testing::IsMessageBox;
using kx::win32app::testing::ReleaseUntilMessageBox;
using kx::win32app::testing::RunModalScript;
using kx::win32app::testing::WaitFor;

HINSTANCE Module() { return GetModuleHandleW(nullptr); }

bool g_ok = true;

void Fail(const std::string& what) {
  std::fprintf(stderr, "screenshots: %s\n", what.c_str());
  g_ok = false;
}

// Lets the window's thread paint whatever is pending, then hands the
// rectangle to the caller and waits until the picture is taken.
void Shoot(const std::string& name, RECT rect, HWND window) {
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN | RDW_UPDATENOW);
  for (int round = 0; round < 3; ++round) {
    DWORD_PTR ignored;
    SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &ignored);
  }
  std::printf("shot %s %ld %ld %ld %ld\n", name.c_str(), rect.left, rect.top, rect.right,
              rect.bottom);
  std::fflush(stdout);
  std::string taken;
  std::getline(std::cin, taken);
}

void ShootWindow(const std::string& name, HWND window) {
  if (window == nullptr) {
    Fail(name + ": the window did not come up");
    return;
  }
  RECT rect;
  GetWindowRect(window, &rect);
  Shoot(name, rect, window);
}

// The next message box: photographed, then answered.
void ShootBox(DialogRobot& robot, const std::string& name, int answer) {
  const auto box = robot.WaitForMessageBox();
  if (!box) {
    Fail(name + ": no message box came up");
    return;
  }
  ShootWindow(name, box->window);
  robot.Answer(*box, answer);
}

kx::testing::FixturePackage Package() {
  using kx::testing::PatternBytes;
  return {{{"01_02_00", PatternBytes(40, 1)},
           {"01_02_00", PatternBytes(30, 2)},
           {"01_02_00", PatternBytes(20, 3)},
           {"01_01_00", PatternBytes(10, 4)}}};
}

// The update dialog in a scratch folder holding a package newer than the
// board, after `arrange` has changed the board or the folder; `script` plays
// the user.
void RunUpdate(Language language, const std::function<void(GatedDriver&)>& arrange,
               const std::function<void(DialogRobot&, GatedDriver&, HWND)>& script) {
  kx::testing::ScratchDir folder;
  kx::testing::WriteFileBytes("DERadori.kx", kx::testing::StoredPackage(Package(), 3));
  GatedDriver driver;
  driver.slots = {"KX58-0001"};
  driver.versions = {{3, "V01.01.00"}, {5, "V01.01.00"}, {9, "V01.00.00"}};
  driver.answers.assign(
      4, {false, kx::testing::CleanUpdateEvents({10, 20, 30, 40, 50, 60, 70, 80, 90, 100})});
  arrange(driver);
  kx::NextDlgOptions options;
  options.language = language;
  options.lockBoard = false;
  kx::win32app::CNextDlgWindow window(Module(), driver, options);
  if (!RunModalScript([&] { window.RunModal(nullptr); },
                      [&](DialogRobot& robot) {
                        const HWND dialog = robot.WaitForCaption(L"KX-Update Step2");
                        if (dialog == nullptr) return Fail("the update dialog did not come up");
                        script(robot, driver, dialog);
                      })) {
    Fail("a script left the update dialog open");
  }
}

bool Ready(HWND dialog) { return ControlEnabled(dialog, IDOK); }

void ShootLanguage(Language language, const std::string& suffix) {
  const auto named = [&](const std::string& name) { return name + "-" + suffix; };

  // The start page, its system menu with the About entry, the About box.
  kx::win32app::CStartDlg start(Module(), language, nullptr);
  kx::win32app::SetMainWindow(&start);
  RunModalScript([&] { start.DoModal(nullptr); },
                 [&](DialogRobot& robot) {
                   const HWND page = robot.WaitForCaption(L"KX-Update Step1");
                   ShootWindow(named("start"), page);
                   if (page == nullptr) return;
                   PostMessageW(page, WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
                   const HWND about = robot.WaitForCaption(L"バージョン情報 DERadori");
                   ShootWindow(named("about"), about);
                   if (about != nullptr) Click(about, IDOK);
                   WaitFor([&] { return !IsWindow(about); });
                   Click(page, IDCANCEL);
                 });
  kx::win32app::SetMainWindow(nullptr);

  // The board choice among three boards.
  kx::win32app::CSelectDlg select(Module(), {"KX58-0003", "KX58-0001", "KX58-0002"}, language);
  RunModalScript([&] { select.DoModal(nullptr); },
                 [&](DialogRobot& robot) {
                   const HWND dialog = robot.WaitForWindow(kx::win32app::testing::IsBoardChoice);
                   ShootWindow(named("select"), dialog);
                   if (dialog != nullptr) Click(dialog, IDCANCEL);
                 });

  const auto none = [](GatedDriver&) {};

  // Ready, writing FPGA1 at 40 %, completed.
  RunUpdate(language, none, [&](DialogRobot& robot, GatedDriver& driver, HWND dialog) {
    WaitFor([&] { return Ready(dialog); });
    ShootWindow(named("next-ready"), dialog);
    Click(dialog, IDOK);
    WaitFor([&] {
      driver.TryRelease();
      return ControlText(dialog, IDC_NEXT_LOG).ends_with("40[%]");
    });
    ShootWindow(named("next-running"), dialog);
    ReleaseUntilMessageBox(robot, driver);
    ShootBox(robot, named("message-107"), IDOK);
  });

  // An older FPGA version: the question, then the dialog after No.
  RunUpdate(
      language, [](GatedDriver& driver) { driver.versions[3] = "V02.00.00"; },
      [&](DialogRobot& robot, GatedDriver&, HWND dialog) {
        WaitFor([&] { return Ready(dialog); });
        Click(dialog, IDOK);
        ShootBox(robot, named("message-405"), IDNO);
        WaitFor([&] { return ControlEnabled(dialog, IDCANCEL); });
        ShootWindow(named("next-cancelled"), dialog);
        Click(dialog, IDCANCEL);
      });

  // A write error in FPGA1: message 406, then the failed dialog.
  RunUpdate(
      language,
      [](GatedDriver& driver) {
        driver.answers[0].events = {{14, 0, 0}, {15, 0, 0}, {17, 30, 0}, {17, 40, 144}, {3, 0, 0}};
      },
      [&](DialogRobot& robot, GatedDriver& driver, HWND dialog) {
        WaitFor([&] { return Ready(dialog); });
        Click(dialog, IDOK);
        ReleaseUntilMessageBox(robot, driver);
        ShootBox(robot, named("message-406"), IDOK);
        WaitFor([&] { return ControlEnabled(dialog, IDCANCEL); });
        ShootWindow(named("next-failed"), dialog);
        Click(dialog, IDCANCEL);
      });

  // The endings of the initialisation, each with its message box.
  struct Ending {
    int message;
    std::function<void(GatedDriver&)> arrange;
  };
  const Ending endings[] = {
      {401, [](GatedDriver& driver) { driver.slots = {}; }},
      {403, [](GatedDriver&) { std::remove("DERadori.kx"); }},
      {404,
       [](GatedDriver&) {
         auto plain = kx::testing::PlainPackage(kx::testing::StoredPackage(Package(), 3));
         plain[260] ^= 0x40;
         kx::testing::WriteFileBytes("DERadori.kx", kx::testing::StorePlain(plain, 3));
       }},
      {408,
       [](GatedDriver&) {
         kx::testing::WriteFileText("KXFPGA1v2_0_0.rbf", kx::testing::SRecordText({1}));
       }},
      {410, [](GatedDriver& driver) { driver.versions[5] = "V01.02.00"; }},
  };
  for (const Ending& ending : endings) {
    RunUpdate(language, ending.arrange, [&](DialogRobot& robot, GatedDriver&, HWND dialog) {
      ShootBox(robot, named("message-" + std::to_string(ending.message)), IDOK);
      if (ending.message != 410) Click(dialog, IDCANCEL);
    });
  }
}

}  // namespace

int main() {
  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);
  const Language language = kx::win32app::DialogLanguage(Module());
  ShootLanguage(language, language == Language::kJapanese ? "ja" : "en");
  std::printf("done\n");
  std::fflush(stdout);
  return g_ok ? 0 : 1;
}
