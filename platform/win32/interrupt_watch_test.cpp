// The interrupt watch and the console's control events on Windows. A test
// program cannot raise a control event in a console it is not in: each case
// runs this program again, in a role, in a pseudo console of its own, where
// the role raises Ctrl-C itself (GenerateConsoleCtrlEvent).
#include "platform/interrupt_watch.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/executable_name.h"
#include "platform/testing/terminal_session.h"
#include "platform/testing/win32/child_role.h"
#include "tests/scratch_dir.h"
#include "tests/wait_until.h"

namespace kx::platform {
namespace {

// The exit codes the roles end with when a check fails.
constexpr int kNotNoticed = 3;
constexpr int kNotHeard = 4;
constexpr int kTakenTwice = 5;
constexpr int kNotEnded = 6;
// The code of a process that Ctrl-C ended: STATUS_CONTROL_C_EXIT on
// Windows; Wine's default handler ends it with 0.
constexpr int kEndedByCtrlC = static_cast<int>(0xC000013A);
constexpr int kEndedByCtrlCUnderWine = 0;

// While a watch lives, Ctrl-C does not end the process: the watch signals
// its waitable, tells its listener on a thread of its own, and is taken once.
const testing::ChildRole kHeld("interrupt-held", [] {
  std::atomic<int> heard{0};
  std::atomic<bool> ownThread{false};
  const std::thread::id main = std::this_thread::get_id();
  InterruptWatch watch([&] {
    ownThread = std::this_thread::get_id() != main;
    ++heard;
  });
  if (!watch.watching()) return kNotNoticed;
  ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  const HANDLE noticed = reinterpret_cast<HANDLE>(watch.waitable());
  if (::WaitForSingleObject(noticed, 60000) != WAIT_OBJECT_0) return kNotNoticed;
  if (!testing::WaitUntil([&] { return heard > 0; }) || !ownThread) return kNotHeard;
  if (!watch.TakeInterrupts() || watch.TakeInterrupts()) return kTakenTwice;
  return 0;
});

// Once the watch has ended, Ctrl-C ends the process as before.
const testing::ChildRole kReleased("interrupt-released", [] {
  { InterruptWatch watch; }
  ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  ::Sleep(30000);  // the default handler's thread ends the process long before
  return kNotEnded;
});

// This test program in `role`, in a pseudo console; its exit code.
std::optional<int> PlayInAConsole(const std::string& role) {
  testing::ScratchDir dir;
  testing::TerminalSession console;
  testing::ProcessRequest request;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  request.command = {ExecutablePath().value_or(""),
                     std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()};
  request.environment = {{"KX_TEST_ROLE", role}};  // child_role.cpp's variable
  if (!console.Start(request, dir.path() + "\\err.txt")) return std::nullopt;
  std::string shown;
  testing::WaitUntil([&] {
    console.Drain(shown);
    return console.Ended().has_value();
  });
  return console.Ended();
}

TEST(InterruptWatchTest, CtrlCIsHeldAndNoticedWhileTheWatchLives) {
  EXPECT_EQ(PlayInAConsole("interrupt-held"), 0);
}

TEST(InterruptWatchTest, CtrlCEndsTheProgramAgainAfterTheWatch) {
  const std::optional<int> code = PlayInAConsole("interrupt-released");
  ASSERT_TRUE(code.has_value());
  EXPECT_TRUE(*code == kEndedByCtrlC || *code == kEndedByCtrlCUnderWine) << *code;
}

}  // namespace
}  // namespace kx::platform
