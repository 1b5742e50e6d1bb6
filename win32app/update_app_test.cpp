// CUpdateApp in this process: the single-instance rule, the start page as
// the main window that owns the update dialog, and the exit code.
#include "win32app/update_app.h"

#include <gtest/gtest.h>

#include "platform/executable_name.h"
#include "platform/win32/utf16.h"
#include "tests/fake_driver.h"
#include "tests/scratch_dir.h"
#include "win32app/resource.h"
#include "win32app/resource_strings.h"
#include "win32app/testing/modal_run.h"

namespace kx::win32app {
namespace {

using testing::Click;
using testing::DialogRobot;
using testing::RunModalScript;

std::wstring MutexName() { return platform::Utf8ToUtf16(platform::ExecutableBaseName()); }

bool MutexExists() {
  const HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, MutexName().c_str());
  if (mutex == nullptr) return false;
  CloseHandle(mutex);
  return true;
}

// A driver factory that counts its calls and hands out a fake driver with
// no board.
struct Drivers {
  int made = 0;
  CUpdateApp::DriverFactory Factory() {
    return [this] {
      ++made;
      return std::make_unique<kx::testing::FakeDriver>();
    };
  }
};

// A plain top-level window with the caption a second instance searches for.
class TitledWindow {
 public:
  explicit TitledWindow(const wchar_t* title) {
    window_ = CreateWindowExW(0, L"STATIC", title, WS_POPUP | WS_VISIBLE, 10, 10, 100, 40, nullptr,
                              nullptr, GetModuleHandleW(nullptr), nullptr);
  }
  ~TitledWindow() { DestroyWindow(window_); }
  HWND handle() const { return window_; }

 private:
  HWND window_;
};

void TakeMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// A second instance (the mutex of this executable's name exists) ends at
// once with 0, shows nothing and makes no driver; a window titled
// "DERadori Step1" is brought to the front.
TEST(CUpdateApp, SecondInstanceEndsAtOnceAndBringsTheStep1WindowForward) {
  const HANDLE first = CreateMutexW(nullptr, TRUE, MutexName().c_str());
  ASSERT_NE(first, nullptr);
  TitledWindow running(L"DERadori Step1");
  TitledWindow other(L"something else");
  SetForegroundWindow(other.handle());
  TakeMessages();
  ASSERT_EQ(GetForegroundWindow(), other.handle());

  Drivers drivers;
  int exitCode = -1;
  std::vector<HWND> shown;
  {
    CUpdateApp app(GetModuleHandleW(nullptr), drivers.Factory());
    exitCode = app.Run();
    for (const HWND window : DialogRobot().ShownWindows()) {
      if (window != running.handle() && window != other.handle()) shown.push_back(window);
    }
  }
  TakeMessages();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(drivers.made, 0);
  EXPECT_EQ(shown, std::vector<HWND>{});
  EXPECT_EQ(GetForegroundWindow(), running.handle());
  CloseHandle(first);
}

// Without a window of that title the second instance ends silently: the
// wizard's own page is captioned "KX-Update Step1" and is not looked for.
TEST(CUpdateApp, SecondInstanceWithoutTheTitleEndsSilently) {
  const HANDLE first = CreateMutexW(nullptr, TRUE, MutexName().c_str());
  TitledWindow page(L"KX-Update Step1");
  SetForegroundWindow(page.handle());
  TakeMessages();
  Drivers drivers;
  CUpdateApp app(GetModuleHandleW(nullptr), drivers.Factory());
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(drivers.made, 0);
  EXPECT_EQ(GetForegroundWindow(), page.handle());
  CloseHandle(first);
}

// The first instance holds the mutex while its page is up; Cancel ends the
// process's work with 0 and no driver.
TEST(CUpdateApp, FirstInstanceHoldsTheMutexAndCancelEndsWithZero) {
  ASSERT_FALSE(MutexExists());
  Drivers drivers;
  int exitCode = -1;
  bool heldWhileUp = false;
  {
    CUpdateApp app(GetModuleHandleW(nullptr), drivers.Factory());
    RunModalScript([&] { exitCode = app.Run(); },
                   [&](DialogRobot& robot) {
                     const HWND page = robot.WaitForCaption(L"KX-Update Step1");
                     if (page == nullptr) return;
                     heldWhileUp = MutexExists();
                     Click(page, IDCANCEL);
                   });
  }
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(heldWhileUp);
  EXPECT_EQ(drivers.made, 0);
  EXPECT_FALSE(MutexExists());
}

// Next: the page hides, the update dialog comes up owned by it, its boxes
// belong to the update dialog; when it has closed the run ends with 0.
TEST(CUpdateApp, NextRunsTheUpdateDialogOwnedByTheHiddenPage) {
  kx::testing::ScratchDir dir;
  Drivers drivers;
  int exitCode = -1;
  HWND page = nullptr, update = nullptr, updateOwner = nullptr, boxOwner = nullptr;
  bool pageHidden = false;
  std::string boxText;
  {
    CUpdateApp app(GetModuleHandleW(nullptr), drivers.Factory());
    RunModalScript([&] { exitCode = app.Run(); },
                   [&](DialogRobot& robot) {
                     page = robot.WaitForCaption(L"KX-Update Step1");
                     if (page == nullptr) return;
                     Click(page, IDOK);
                     update = robot.WaitForCaption(L"KX-Update Step2");
                     if (update == nullptr) return;
                     updateOwner = GetWindow(update, GW_OWNER);
                     pageHidden = !IsWindowVisible(page);
                     // No board: message 401.
                     const auto box = robot.WaitForMessageBox();
                     if (!box) return;
                     boxOwner = GetWindow(box->window, GW_OWNER);
                     boxText = box->text;
                     robot.Answer(*box, IDOK);
                     Click(update, IDCANCEL);
                   });
  }
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(drivers.made, 1);
  EXPECT_EQ(updateOwner, page);
  EXPECT_TRUE(pageHidden);
  EXPECT_EQ(boxOwner, update);
  EXPECT_EQ(boxText, LoadString(401, DialogLanguage(GetModuleHandleW(nullptr))));
}

}  // namespace
}  // namespace kx::win32app
