// kxupdate.exe as a person at a Windows console finds it: answers typed at
// the question. Each run works in a scratch folder against the simulated
// board, in a pseudo console (platform/testing/terminal_session.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/testing/terminal_session.h"
#include "tests/package_fixture.h"
#include "tests/scratch_dir.h"
#include "tests/wait_until.h"

namespace kx::cli {
namespace {

using testing::ReadFileText;
using testing::ScratchDir;
using testing::TerminalSession;
using testing::WriteFileText;

// A package whose components have these versions (nullptr: absent). The
// board has V01.01.00, V01.01.00 and V01.00.00 installed.
void Package(const char* fpga1, const char* fpga2, const char* appl, const char* boot) {
  const char* versions[] = {fpga1, fpga2, appl, boot};
  testing::FixturePackage parts;
  for (std::size_t c = 0; c < 4; ++c) {
    if (versions[c] != nullptr) parts[c] = {versions[c], testing::PatternBytes(1000, c + 1)};
  }
  testing::WriteFileBytes("DERadori.kx", testing::StoredPackage(parts, 20261211));
}

// kxupdate --simulate ARGS in a console of its own, on this folder's board.
class ConsoleRun {
 public:
  explicit ConsoleRun(const std::vector<std::string>& args) {
    const std::string here = std::filesystem::current_path().string();
    testing::ProcessRequest request;
    request.command = {KXUPDATE_PATH, "--simulate", "--lang", "en"};
    request.command.insert(request.command.end(), args.begin(), args.end());
    request.environment = {{"KXSIM_BOARD", here + "\\board.ini"}};
    started_ = terminal_.Start(request, "err.txt");
  }
  bool started() const { return started_; }
  bool WaitForShown(const std::string& text) {
    return testing::WaitUntil([&] {
      terminal_.Drain(shown_);
      return shown_.find(text) != std::string::npos;
    });
  }
  bool Type(const std::string& text) { return terminal_.Type(text); }
  // The exit code once it has ended; nullopt should it hang.
  std::optional<int> End() {
    if (!testing::WaitUntil([&] {
          terminal_.Drain(shown_);
          return terminal_.Ended().has_value();
        })) {
      return std::nullopt;
    }
    terminal_.Drain(shown_);
    return terminal_.Ended();
  }
  const std::string& shown() const { return shown_; }

 private:
  TerminalSession terminal_;
  bool started_ = false;
  std::string shown_;
};

const std::string kFastBoard = "[Driver]\nDelayMs=0\nStepPercent=25\n[Boards]\nBoard1=KX58-0001\n";

// What is typed at the question about an older FPGA1 decides it: the
// answer is read from the console a line at a time. (Ctrl-C typed there is
// tested on POSIX terminals only: Wine's pseudo console ends a read at a
// typed Ctrl-C but raises no console control event; the interrupt watch's
// handler is tested with a raised one, platform/win32/interrupt_watch_test.cpp.)
TEST(KxupdateConsoleTest, TheQuestionIsAnsweredAtTheConsole) {
  struct Case {
    const char* typed;
    int status;
    const char* shown;  // what the screen shows after the answer
  };
  for (const Case& c : {Case{"y\n", 0, "Updates FPGA1.....Completed"},
                        Case{"n\n", 10, "Updates FPGA1.....Cancel"}}) {
    SCOPED_TRACE(c.typed);
    ScratchDir dir;
    WriteFileText("board.ini", kFastBoard);
    Package("1_0_0", nullptr, "1_2_0", "1_1_0");
    ConsoleRun run({"update"});
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.WaitForShown("[y/N]")) << run.shown();
    ASSERT_TRUE(run.Type(c.typed));
    EXPECT_EQ(run.End(), c.status) << run.shown() << ReadFileText("err.txt");
    EXPECT_NE(run.shown().find(c.shown), std::string::npos) << run.shown();
  }
}

}  // namespace
}  // namespace kx::cli
