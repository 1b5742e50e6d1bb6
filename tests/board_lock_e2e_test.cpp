// kxupdate and the board lock and the board choice on any system: each case
// runs the built tool in a scratch folder with the sample update files,
// holds the lock itself where a second run would, and reads the final
// --json object. (Lock files that links, modes and other users make
// untrustworthy, and real boards' system folder: tests/posix/.)
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "platform/named_lock.h"
#include "platform/process.h"
#include "tests/kxupdate_runner.h"
#include "tests/scratch_dir.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::LockFolderRule;
using platform::LockStatus;
using platform::NamedLock;
using testing::Fields;
using testing::KxupdateRun;
using testing::KxupdateRunner;
using testing::ReadFileText;
using testing::ScratchDir;
using testing::WriteFileText;

// kxupdate in the working directory without a terminal, with none of the
// variables that choose a driver, a board file or a runtime folder but
// those the test sets.
KxupdateRunner Kxupdate() {
  KxupdateRunner runner(KXUPDATE_PATH);
  runner.Unset("XDG_RUNTIME_DIR").Unset("LD_LIBRARY_PATH");
  return runner;
}

// The final object's outcome, error code, board and problem.
json Summary(const KxupdateRun& run) {
  return Fields(run.Json(), {"outcome", "error_code", "board", "problem"});
}

void CopySamples(const std::string& folder) {
  for (const auto& entry : fs::directory_iterator(testing::SourceDir() + "/samples")) {
    if (entry.path().filename().string().rfind("KX", 0) == 0) {
      fs::copy_file(entry.path(), fs::path(folder) / entry.path().filename());
    }
  }
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A board file with the given boards, the sample update files beside it.
std::string BoardFolder(const std::string& path, const std::string& boards = "Board1=KX58-0001\n") {
  fs::create_directories(path);
  CopySamples(path);
  WriteFileText(path + "/board.ini", "[Driver]\nDelayMs=0\n[Boards]\n" + boards);
  return fs::canonical(path).string();
}

// Without KXSIM_BOARD the board file is kxsim-board.ini in the working
// directory, and its lock is beside it there: held by this process, as an
// update holds it, the run is refused and names the holder.
TEST(SimulatedBoardLockE2eTest, DefaultBoardFileLocksInTheWorkingDirectory) {
  ScratchDir dir;
  CopySamples(dir.path());
  NamedLock holder(dir.path(), ".kxsim-board.ini.kx58-0001.lock", LockFolderRule::kAsFound);
  ASSERT_EQ(holder.TryAcquire().status, LockStatus::kAcquired);
  const std::string self = std::to_string(platform::CurrentProcessId());
  const KxupdateRun run = Kxupdate()("--simulate update --check --json");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(Summary(run),
            json({"failed", 1, "KX58-0001", "board KX58-0001 is being updated by process " + self}))
      << run.err;
}

TEST(BoardChoiceE2eTest, NamedBoardMustBePresentAndSeveralMustBeChosen) {
  ScratchDir dir;
  struct Case {
    const char* what;
    std::string boards;
    std::string args;
    json summary;
    std::string message;  // the dialog's message on standard error
  };
  const Case cases[] = {
      {"a named board that is not present",
       "Board1=KX58-0001\n",
       "--board KX58-0002",
       {"failed", 1, "",
        "no board KX58-0002 among those present (KX58-0001); nothing was sent to the driver"},
       "Error:\nThe PCI-board KX58-0002 is not present.\nUpdate is exited.\n(Error Code:01)\n"},
      {"several boards, no terminal, none named",
       "Board1=KX58-0002\nBoard2=ZX10-0001\nBoard3=KX58-0001\n",
       "",
       {"failed", 1, "",
        "several boards are present and no terminal to choose one: use --board ID "
        "(KX58-0001, KX58-0002)"},
       "Error:\nSeveral PCI-boards are present: KX58-0001, KX58-0002.\nA PCI-board must be chosen "
       "(--board ID).\nUpdate is exited.\n(Error Code:01)\n"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = BoardFolder(dir.path() + "/case" + std::to_string(n++), c.boards);
    fs::current_path(folder);
    const KxupdateRun run =
        Kxupdate().Set("KXSIM_BOARD", folder + "/board.ini")("--simulate update --json " + c.args);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(Summary(run), c.summary) << run.err;
    EXPECT_TRUE(Contains(run.err, c.message)) << run.err;
    const std::string board = ReadFileText(folder + "/board.ini");
    EXPECT_FALSE(Contains(board, "CreatedBoard")) << "nothing was sent: " << board;
    EXPECT_FALSE(Contains(board, "[Written")) << board;
    EXPECT_FALSE(Contains(board, "BehaviorMode")) << board;
  }
  fs::current_path(dir.path());
}

}  // namespace
}  // namespace kx
