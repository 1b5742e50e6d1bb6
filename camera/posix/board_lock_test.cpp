// The dialog refusing a board it cannot lock: lock files and folders that
// links, modes and other users make untrustworthy on POSIX systems.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "camera/next_dlg.h"
#include "camera/text_fields.h"
#include "platform/named_lock.h"
#include "platform/process.h"
#include "platform/testing/posix/child_process.h"
#include "platform/testing/posix/file_mode.h"
#include "platform/testing/posix/held_lock_file.h"
#include "platform/testing/posix/other_user.h"
#include "platform/testing/posix/non_regular_files.h"
#include "tests/fake_driver.h"
#include "tests/recording_window.h"
#include "tests/scratch_dir.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using platform::LockFolderRule;

// --- the dialog refusing a board it cannot lock ---

class BoardLockDialogTest : public ::testing::Test {
 protected:
  // The fake driver offers a single board, KX58-0001; Refusal checks that the dialog names this
  // board, and the lock file path below carries the same id.
  void SetUp() override { driver.slots = {"KX58-0001"}; }

  // Runs the dialog's initialisation under `rule`; the one message shown.
  std::string Refusal(const BoardLockRule& rule) {
    NextDlgOptions options;
    options.language = Language::kEnglish;
    options.boardLock = rule;
    CNextDlg dialog(driver, window, options);
    dialog.OnInitDialog();
    // Every refusal must end the same way, whatever its cause: the dialog stopped, error code 1
    // and the board-not-locked problem. Only the message text differs from case to case.
    EXPECT_EQ(dialog.State(), DialogState::kStopped);
    EXPECT_EQ(dialog.ErrorCode(), 1);
    EXPECT_EQ(dialog.OpenProblem(), BoardOpenProblem::kBoardNotLocked);
    EXPECT_EQ(dialog.BoardId(), "KX58-0001");
    // Together with the next check, this shows the refusal comes before any camera is created on
    // the driver.
    EXPECT_TRUE(driver.createdWith.empty()) << "the board must not be touched";
    EXPECT_EQ(std::count(driver.calls.begin(), driver.calls.end(), "CAM_CreateCameraEx"), 0);
    // If the message count is wrong, a failure is recorded and an empty string is returned, so the
    // caller's comparison fails too instead of reading past the end.
    if (window.messages.size() != 1) {
      ADD_FAILURE() << window.messages.size() << " messages";
      return {};
    }
    EXPECT_EQ(window.messages[0].icon, MessageIcon::kError);
    return window.messages[0].text;
  }

  // Builds the expected text from the string table by id with the same field filling, so cases
  // compare against the English strings without repeating them as literals.
  static std::string Text(int id, const std::vector<std::pair<std::string, std::string>>& fields) {
    return FillTextFields(LoadString(id, Language::kEnglish), fields);
  }

  testing::ScratchDir dir;
  testing::FakeDriver driver;
  testing::RecordingWindow window;
};

TEST_F(BoardLockDialogTest, EachRefusalNamesItsCause) {
  const std::string folder = dir.path() + "/locks";
  const std::string file = folder + "/board-KX58-0001.lock";
  ASSERT_TRUE(testing::MakeFolder(folder, 0755));
  // A child that exits at once gives a process id known to have ended, for the lock file that
  // names a dead process. Waiting confirms it ended with status 0.
  const std::optional<platform::ProcessId> dead = testing::StartChild([] { return 0; });
  ASSERT_TRUE(dead.has_value());
  ASSERT_EQ(testing::WaitForChild(*dead), 0);
  const std::string self = std::to_string(platform::CurrentProcessId());

  struct Case {
    const char* what;
    std::function<void()> arrange;
    BoardLockRule rule;
    std::string message;
    // A case marked this way is skipped, with a printed note, unless the test runs as root.
    bool needsRoot = false;  // a folder of root's
  };
  std::unique_ptr<testing::HeldLockFile> holder;
  // Returns an arrange step that holds the lock file with the given contents. The holder lives
  // outside the step, so the lock stays held while Refusal runs; it is released at the end of each
  // iteration.
  auto heldNaming = [&](const std::string& text) {
    return [&, text] {
      holder = std::make_unique<testing::HeldLockFile>(file, text);
      ASSERT_TRUE(holder->held()) << holder->whyNot();
    };
  };
  const Case cases[] = {
      {"held by a live process", heldNaming(self + "\n"), BoardLockRule::InFolder(folder),
       Text(411, {{"board", "KX58-0001"}, {"pid", self}})},
      {"held, the file naming a process that has ended", heldNaming(std::to_string(*dead) + "\n"),
       BoardLockRule::InFolder(folder), Text(413, {{"board", "KX58-0001"}})},
      {"the lock file a link",
       [&] { ASSERT_TRUE(testing::MakeSymbolicLink(dir.path() + "/victim", file)); },
       BoardLockRule::InFolder(folder), Text(416, {{"file", file}})},
      {"the folder missing", [] {}, BoardLockRule::InFolder(folder + "/missing"),
       Text(418, {{"file", folder + "/missing/board-KX58-0001.lock"},
                  {"error", std::strerror(ENOENT)}})},
      {"a system folder that others may write to",
       [&] { ASSERT_TRUE(testing::SetFileMode(folder, 01777)); },
       BoardLockRule::RealBoardIn(folder), Text(415, {{"folder", folder}}), true},
      {"a system folder that is a link",
       [&] { ASSERT_TRUE(testing::MakeSymbolicLink(folder, dir.path() + "/link")); },
       BoardLockRule::RealBoardIn(dir.path() + "/link"),
       Text(415, {{"folder", dir.path() + "/link"}}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.needsRoot && !testing::RunningAsRoot()) {
      std::printf("[ SKIPPED  ] case '%s': needs a folder of root's\n", c.what);
      continue;
    }
    // Each case starts from the same state: the folder back to 0755, no lock file or link left
    // from an earlier case, the victim file restored and no messages recorded.
    testing::SetFileMode(folder, 0755);
    std::error_code ignored;
    fs::remove(file, ignored);
    fs::remove(dir.path() + "/link", ignored);
    testing::WriteFileText(dir.path() + "/victim", "victim\n");
    window.messages.clear();
    c.arrange();
    EXPECT_EQ(Refusal(c.rule), c.message);
    // The victim file must be unchanged, so the dialog did not write through the linked lock file
    // into it.
    EXPECT_EQ(testing::ReadFileText(dir.path() + "/victim"), "victim\n");
    holder.reset();
  }
}

// A user who may not update real boards is told so, naming the folder; the
// lock never falls back to a folder of their own.
TEST_F(BoardLockDialogTest, UserWhoMayNotLockRealBoardsIsToldSo) {
  const auto nobody = testing::Nobody();
  // Skipped, with the stated cause, when no other user is available to run as.
  if (!nobody) GTEST_SKIP() << testing::WhyNoOtherUser();
  // Opens the scratch folder to other users, so that the other user reaches both case folders.
  ASSERT_TRUE(testing::SetFileMode(dir.path(), 0755));
  const std::string made = dir.path() + "/made";
  ASSERT_TRUE(testing::MakeFolder(made, 0755));
  struct Case {
    const char* what;
    std::string folder;
    std::string message;
  };
  const Case cases[] = {
      {"the folder is missing", dir.path() + "/missing",
       Text(414, {{"folder", dir.path() + "/missing"}})},
      {"the folder is root's", made, Text(417, {{"board", "KX58-0001"}, {"folder", made}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Refusal runs as the other user, and its result comes back only as a status: 0 when the shown
    // message matches and no expectation failed there, otherwise 1.
    const int result = testing::RunAs(*nobody, [&] {
      const std::string shown = Refusal(BoardLockRule::RealBoardIn(c.folder));
      return shown == c.message && !::testing::Test::HasFailure() ? 0 : 1;
    });
    EXPECT_EQ(result, 0) << c.message;
    // Neither case may create the missing folder or leave anything in the root-owned one; the lock
    // never falls back elsewhere.
    EXPECT_FALSE(fs::exists(dir.path() + "/missing"));
    EXPECT_TRUE(fs::is_empty(made));
  }
}

}  // namespace
}  // namespace kx
