/*
 * Tests how a finished update dialog becomes a history record: UtcTimestamp's text, which dialog
 * endings BelongsInHistory keeps and what RunOutcomeName calls them, and the fields RecordOfRun
 * fills in. A fixture writes a four-entry package to DERadori.kx in a scratch folder. It gives the
 * fake driver one board slot and its installed versions, and points board locks into that folder.
 * Run then builds a CNextDlg, initialises it and presses Start only when the dialog is ready. Each
 * table case resets the driver, window and options and calls SetUp again before changing one
 * thing.
 */
#include "history/run_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "platform/testing/wine.h"
#include "platform/named_lock.h"
#include "tests/fake_driver.h"
#include "tests/package_fixture.h"
#include "tests/recording_window.h"
#include "tests/scratch_dir.h"

namespace kx {
namespace {

using testing::PatternBytes;
using Events = std::vector<DriverEvent>;

// Each instant is checked on the second and again 999 ms later, so the text must cut the fraction
// off rather than round it. The 2000-02-29 case needs the leap-day rule for a century year
// divisible by 400.
TEST(UtcTimestampTest, WritesTheSecondInUtc) {
  using std::chrono::seconds;
  using std::chrono::system_clock;
  struct Case {
    std::int64_t since1970;
    const char* text;
  };
  const Case cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {1797118799, "2026-12-12T23:39:59Z"},
      {4102444799, "2099-12-31T23:59:59Z"},
  };
  for (const Case& c : cases) {
    const system_clock::time_point time{seconds(c.since1970)};
    EXPECT_EQ(UtcTimestamp(time), c.text);
    EXPECT_EQ(UtcTimestamp(time + std::chrono::milliseconds(999)), c.text) << "not rounded up";
  }
}

// A working folder with a package, a board on the in-process driver and a
// window; each case sets the stage and runs the dialog as far as it goes.
class RunRecordTest : public ::testing::Test {
 public:
  // Runs before each test, and again by hand in the table test after the members are reset, so it
  // must assign every field that the cases rely on.
  void SetUp() override {
    driver.slots = {"KX58-0001"};
    // The keys are the driver's own numbers. The "not needed" case raises key 5 to V01.02.00, and
    // the run then ends not-needed.
    driver.versions = {{3, "V01.01.00"}, {5, "V01.01.00"}, {9, "V01.00.00"}};
    package = testing::StoredPackage({{{"01_02_00", PatternBytes(40, 1)},
                                       {"01_02_00", PatternBytes(30, 2)},
                                       {"01_02_00", PatternBytes(20, 3)},
                                       {"", {}}}},
                                     20261212);
    // Written by a relative name. The "no update data" case and LeavesOutWhatTheRunNeverSaw delete
    // this file so that the run stops before any package is loaded.
    testing::WriteFileBytes("DERadori.kx", package);
    options.language = Language::kEnglish;
    // Locks live in the scratch folder, so NotKeptWhenTheBoardIsLockedByAnother can compute the
    // same place with BoardLockPlaceFor and take the lock first.
    options.boardLock = BoardLockRule::InFolder(dir.path());
  }

  // Runs the dialog: initialisation, then Start when it is ready and `start`.
  std::unique_ptr<CNextDlg> Run(bool start = true) {
    auto dialog = std::make_unique<CNextDlg>(driver, *window, options);
    dialog->OnInitDialog();
    // With changeNoFiles set, Start is never pressed, which is why the --check case ends
    // not-started. A dialog that initialisation left outside kReady is returned as it stands.
    if (start && !options.changeNoFiles && dialog->State() == DialogState::kReady) {
      dialog->OnStart();
    }
    // The dialog is handed back alive because it keeps the board's lock until it is destroyed; see
    // stopped.reset() below.
    return dialog;
  }

  testing::ScratchDir dir;
  testing::FakeDriver driver;
  // Held through a pointer so that each table case can swap in a fresh window.
  std::unique_ptr<testing::RecordingWindow> window = std::make_unique<testing::RecordingWindow>();
  NextDlgOptions options;
  std::vector<std::uint8_t> package;
};

// Which runs the history keeps, and how it names their ending.
TEST_F(RunRecordTest, KeepsTheRunsThatReachedALockedBoard) {
  struct Case {
    const char* what;
    std::function<void(RunRecordTest&)> arrange;
    bool start;
    bool kept;
    const char* outcome;
  };
  // A run is kept once it reached a board it locked, even when it was never started or later
  // failed. A check-only run, a missing board, a board not found and an unresolved choice between
  // boards are not kept.
  const Case cases[] = {
      {"completed", [](RunRecordTest&) {}, true, true, "completed"},
      {"not needed", [](RunRecordTest& t) { t.driver.versions[5] = "V01.02.00"; }, true, true,
       "not-needed"},
      {"closed before Start", [](RunRecordTest&) {}, false, true, "not-started"},
      {"the driver refuses the opened board",
       [](RunRecordTest& t) { t.driver.errorAfterCreate = 102; }, true, true, "failed"},
      {"no update data", [](RunRecordTest&) { std::remove("DERadori.kx"); }, true, true, "failed"},
      {"--check", [](RunRecordTest& t) { t.options.changeNoFiles = true; }, true, false,
       "not-started"},
      {"no board", [](RunRecordTest& t) { t.driver.slots = {}; }, true, false, "failed"},
      {"the board asked for is not there",
       [](RunRecordTest& t) { t.options.boardId = "KX58-0009"; }, true, false, "failed"},
      {"several boards and nobody to choose",
       [](RunRecordTest& t) {
         t.driver.slots = {"KX58-0001", "KX58-0002"};
         t.options.canChooseBoard = false;
       },
       true, false, "failed"},
      {"the choice is cancelled",
       [](RunRecordTest& t) {
         t.driver.slots = {"KX58-0001", "KX58-0002"};
       },
       true, false, "failed"},
  };
  // Each iteration's dialog is destroyed at the end of the loop body, which releases the board
  // lock before the next case locks the same board.
  for (const Case& c : cases) {
    // Driver, window and options go back to fresh objects before SetUp, because SetUp assigns only
    // some fields and one case's changes must not leak into the next.
    driver = {};
    window = std::make_unique<testing::RecordingWindow>();
    options = {};
    SetUp();
    c.arrange(*this);
    auto dialog = Run(c.start);
    EXPECT_EQ(BelongsInHistory(*dialog), c.kept) << c.what;
    EXPECT_STREQ(RunOutcomeName(dialog->State()), c.outcome) << c.what;
  }
}

// A board another process is updating: its lock is not ours, so the run
// is not filed under it.
TEST_F(RunRecordTest, NotKeptWhenTheBoardIsLockedByAnother) {
  // The lock is held at exactly the place the dialog will compute, so the dialog's own attempt
  // fails while the board is still found and named.
  const BoardLockPlace place = BoardLockPlaceFor(*options.boardLock, "KX58-0001");
  platform::NamedLock other(place.folder, place.fileName, place.folderRule);
  ASSERT_EQ(other.TryAcquire().status, platform::LockStatus::kAcquired);
  auto dialog = Run();
  EXPECT_EQ(dialog->OpenProblem(), BoardOpenProblem::kBoardNotLocked);
  EXPECT_EQ(dialog->BoardId(), "KX58-0001");
  EXPECT_FALSE(BelongsInHistory(*dialog));
}

// A run that fails in its second component with retried packets: every
// field, the digest judged by sha256sum.
TEST_F(RunRecordTest, RecordsWhatTheRunFoundAndHowItEnded) {
  if (kx::testing::RunningUnderWine()) {
    GTEST_SKIP() << "the judge, sha256sum, is a Linux program that Wine cannot start";
  }
  // Scripted answers for successive components: the first updates cleanly. In the second, the two
  // events ending in 102 become that component's 2 retries, and the last event's 144 becomes
  // driverError.
  driver.answers = {
      {false, testing::CleanUpdateEvents()},
      {false,
       Events{{14, 0, 0}, {15, 0, 0}, {17, 30, 102}, {17, 60, 102}, {17, 70, 0}, {16, 70, 144}}}};
  auto dialog = Run();
  ASSERT_EQ(dialog->State(), DialogState::kFailed);
  // A fixed end instant, the same one as in the timestamp table, so the record's time text is
  // known.
  const std::chrono::system_clock::time_point end{std::chrono::seconds(1797118799)};
  const RunRecord record = RecordOfRun(*dialog, "kxupdate", "lab-3", end);
  EXPECT_EQ(record.time, "2026-12-12T23:39:59Z");
  EXPECT_EQ(record.host, "lab-3");
  EXPECT_EQ(record.board, "KX58-0001");
  EXPECT_EQ(record.frontEnd, "kxupdate");
  EXPECT_EQ(record.outcome, "failed");
  EXPECT_EQ(record.errorCode, 6);
  EXPECT_EQ(record.driverError, 144);
  EXPECT_EQ(record.driverErrorName, "kCAM_CAMERA_ROM_WRITE_ERROR");
  int status = -1;
  // sha256sum prints the hex digest first, so its first 64 characters are compared and the file
  // name after them is ignored.
  EXPECT_EQ(record.packageSha256,
            testing::CaptureCommand("sha256sum DERadori.kx", &status).substr(0, 64));
  // The package's fourth entry was stored empty, so its version is nullopt, while the installed
  // list still holds four values.
  const ComponentTexts packageVersions = {"01_02_00", "01_02_00", "01_02_00", std::nullopt};
  EXPECT_EQ(record.packageVersions, packageVersions);
  const ComponentTexts before = {"V01.01.00", "V01.01.00", "V01.01.00", "V01.00.00"};
  EXPECT_EQ(record.installedBefore, before);
  EXPECT_EQ(record.retries, (std::array<std::int32_t, 4>{0, 2, 0, 0}));
  // Only FPGA1 is listed because the run failed in the second component.
  EXPECT_EQ(record.written, std::vector<std::string>{"FPGA1"});
}

// A run that stopped before any package was loaded knows no package and no
// installed version; a successful one has no error code and the driver's
// "no error".
TEST_F(RunRecordTest, LeavesOutWhatTheRunNeverSaw) {
  std::remove("DERadori.kx");
  auto stopped = Run();
  const RunRecord none = RecordOfRun(*stopped, "DERadori", "h", {});
  EXPECT_EQ(none.errorCode, 3);
  EXPECT_EQ(none.packageSha256, std::nullopt);
  EXPECT_EQ(none.packageVersions, ComponentTexts{});
  EXPECT_EQ(none.installedBefore, ComponentTexts{});
  stopped.reset();  // lets the board's lock go

  // The package is written again for a second run on the same board, which can lock it only
  // because the first dialog was destroyed above.
  testing::WriteFileBytes("DERadori.kx", package);
  auto completed = Run();
  const RunRecord done = RecordOfRun(*completed, "DERadori", "h", {});
  EXPECT_EQ(done.outcome, "completed");
  EXPECT_EQ(done.errorCode, 0);
  EXPECT_EQ(done.driverErrorName, "kCAM_NO_ERROR");
  EXPECT_EQ(done.written, (std::vector<std::string>{"FPGA1", "FPGA2", "Firm(Appl)"}));
  EXPECT_TRUE(none.written.empty());
}

}  // namespace
}  // namespace kx
