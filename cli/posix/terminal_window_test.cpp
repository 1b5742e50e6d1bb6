// The terminal window told of interrupts: signals raised by the test.
#include <gtest/gtest.h>

#include <thread>

#include "cli/log_file.h"
#include "cli/terminal_test_streams.h"
#include "cli/terminal_window.h"
#include "platform/interrupt_watch.h"
#include "platform/process.h"
#include "platform/testing/posix/signals.h"
#include "res/string_table.h"
#include "tests/scratch_dir.h"
#include "tests/wait_until.h"

namespace kx::cli {
namespace {

using kx::testing::RaiseSignal;
using kx::testing::SendSignal;
using kx::testing::Signal;
using testing::Capture;
using testing::Keyboard;

const std::string kStep = "Updates Firm(Boot).....";
const std::string kQuestion = LoadString(405, Language::kEnglish);

// While a component is written the first interrupt is told once, naming
// the component whose step the log shows last, in the dialog's language.
TEST(TerminalWindowTest, AnInterruptWhileWritingIsToldOnce) {
  struct Case {
    Language language;
    std::string log;
    std::string notice;
  };
  const auto english = [](const std::string& label) {
    return "Writing " + label +
           ": interrupting now could leave a board that does not start; the update goes on.\n";
  };
  const std::string ready =
      "Initializing.....Completed\r\nChecking the file.....Completed\r\n"
      "Opens the file.....Completed\r\n";
  const Case cases[] = {
      {Language::kEnglish, ready + "Updates FPGA1.....", english("FPGA1")},
      {Language::kEnglish, ready + "Updates FPGA1.....Completed\r\nUpdates FPGA2.....",
       english("FPGA2")},
      {Language::kEnglish, ready + "Updates FPGA2.....Completed\r\nUpdates Firm(Appl).....",
       english("Firm(Appl)")},
      {Language::kEnglish, ready + "Updates Firm(Appl).....Completed\r\nUpdates Firm(Boot).....",
       english("Firm(Boot)")},
      {Language::kJapanese,
       "初期化しています.....完了\r\nFirm(Appl)のアップデートをしています.....",
       "Firm(Appl)を書き込んでいます。いま中断するとボードが起動しなくなるおそれがあります。"
       "アップデートは続きます。\n"},
  };
  for (const Case& c : cases) {
    Capture out, notices;
    TerminalAnswers answers;
    platform::InterruptWatch watch;
    TerminalWindow window(answers, c.language, out.file(), false, notices.file());
    window.WatchInterrupts(&watch);
    window.SetLogText(c.log);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(RaiseSignal(Signal::kInterrupt));
      window.DriverWaker().Wake();
      EXPECT_EQ(window.WaitForWake(std::nullopt), WaitOutcome::kSignalled);
    }
    EXPECT_TRUE(RaiseSignal(Signal::kTerminate));
    window.ShowProgress(c.log + "50[%]", 50);
    EXPECT_EQ(notices.text(), c.notice);
    window.WatchInterrupts(nullptr);
  }
}

// An interrupt while the run waits for the driver is told during that wait,
// not when the driver next calls: the watch's listener nudges the wait. The
// driver here wakes the run only once the notice is in the log file; a wait
// that did not hear the interrupt would keep it waiting until the guard.
TEST(TerminalWindowTest, AnInterruptIsToldWhileTheDriverIsSilent) {
  kx::testing::ScratchDir dir;
  std::string problem;
  const std::unique_ptr<LogFile> log = LogFile::Open("run.log", problem);
  ASSERT_NE(log, nullptr) << problem;
  Capture out, notices;
  TerminalAnswers answers;
  answers.logFile = log.get();
  TerminalWindow window(answers, Language::kEnglish, out.file(), false, notices.file());
  platform::InterruptWatch watch(window.InterruptListener());
  window.WatchInterrupts(&watch);
  window.SetLogText("Initializing.....Completed\r\nUpdates FPGA2.....");
  bool raised = false;
  bool told = false;
  std::thread driver([&] {
    raised = RaiseSignal(Signal::kInterrupt);
    told = kx::testing::WaitUntil([] {
      return kx::testing::ReadFileText("run.log").find("Writing FPGA2: interrupting now") !=
             std::string::npos;
    });
    window.DriverWaker().Wake();
  });
  EXPECT_EQ(window.WaitForWake(std::nullopt), WaitOutcome::kSignalled);
  driver.join();
  EXPECT_TRUE(raised);
  EXPECT_TRUE(told) << "the interrupt was not told while the run waited";
  window.WatchInterrupts(nullptr);
}

// At the question an interrupt is the answer No, at once: also with an
// answer typed but not yet read.
TEST(TerminalWindowTest, AnInterruptAtTheQuestionAnswersNo) {
  for (const std::string typed : {"", "y"}) {
    Capture out, notices;
    Keyboard keys;
    keys.Type(typed);
    TerminalAnswers answers;
    answers.interactive = true;
    answers.input = keys.fd();
    platform::InterruptWatch watch;
    TerminalWindow window(answers, Language::kEnglish, out.file(), false, notices.file());
    window.WatchInterrupts(&watch);
    window.SetLogText(kStep);
    bool sent = false;
    std::thread user(
        [&sent] { sent = SendSignal(platform::CurrentProcessId(), Signal::kInterrupt); });
    EXPECT_EQ(window.ShowMessage(kQuestion, MessageIcon::kQuestion, MessageButtons::kYesNo),
              MessageAnswer::kNo);
    user.join();
    EXPECT_TRUE(sent);
    EXPECT_EQ(out.text(), kStep + "\n\nQuestion:\n" + kQuestion + "\n[y/N] \nn (interrupted)\n");
    EXPECT_EQ(notices.text(), "") << "no notice: nothing is being written";
    EXPECT_FALSE(watch.TakeInterrupts()) << "the interrupt was the answer";
  }
  // Without an interrupt the typed answer counts.
  Capture out;
  Keyboard keys;
  keys.Type("y\n");
  TerminalAnswers answers;
  answers.interactive = true;
  answers.input = keys.fd();
  platform::InterruptWatch watch;
  TerminalWindow window(answers, Language::kEnglish, out.file(), false);
  window.WatchInterrupts(&watch);
  EXPECT_EQ(window.ShowMessage(kQuestion, MessageIcon::kQuestion, MessageButtons::kYesNo),
            MessageAnswer::kYes);
}

}  // namespace
}  // namespace kx::cli
