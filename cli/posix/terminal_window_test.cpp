// The terminal window told of interrupts: signals raised by the test.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "cli/terminal_test_streams.h"
#include "cli/terminal_window.h"
#include "platform/interrupt_watch.h"
#include "res/string_table.h"

namespace kx::cli {
namespace {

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
    platform::AutoResetEvent event;
    for (int i = 0; i < 3; ++i) {
      raise(SIGINT);
      event.Signal();
      EXPECT_EQ(window.WaitForSignal(event, std::nullopt), WaitOutcome::kSignalled);
    }
    raise(SIGTERM);
    window.ShowProgress(c.log + "50[%]", 50);
    EXPECT_EQ(notices.text(), c.notice);
    window.WatchInterrupts(nullptr);
  }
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
    std::thread user([] { kill(getpid(), SIGINT); });
    EXPECT_EQ(window.ShowMessage(kQuestion, MessageIcon::kQuestion, MessageButtons::kYesNo),
              MessageAnswer::kNo);
    user.join();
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
