// The update history through kxupdate against the simulated board: which
// runs are recorded and with what, where the file goes, kxupdate history's
// table and JSON, damaged lines, and two runs recording at once. Each case
// works in a scratch folder with its own board file and history file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/named_lock.h"
#include "platform/testing/posix/file_mode.h"
#include "platform/testing/posix/file_status.h"
#include "platform/testing/posix/host_name.h"
#include "platform/testing/posix/other_user.h"
#include "tests/kxupdate_runner.h"
#include "tests/package_fixture.h"
#include "tests/scratch_dir.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::Field;
using testing::Fields;
using testing::KxupdateRun;
using testing::KxupdateRunner;
using testing::ReadFileText;
using testing::ScratchDir;
using testing::WriteFileText;

const std::string kDriver = "[Driver]\nDelayMs=0\nStepPercent=50\n";

// A folder holding the sample update files and a board file with `boards`.
std::string BoardFolder(const std::string& path, const std::string& boards = "Board1=KX58-0001\n") {
  fs::create_directories(path);
  for (const auto& entry : fs::directory_iterator(testing::SourceDir() + "/samples")) {
    if (entry.path().filename().string().rfind("KX", 0) == 0) {
      fs::copy_file(entry.path(), fs::path(path) / entry.path().filename());
    }
  }
  WriteFileText(path + "/board.ini", kDriver + "[Boards]\n" + boards);
  return fs::canonical(path).string();
}

// kxupdate --simulate in `folder` on its board file, recording in `history`
// (none: as kxupdate chooses, the variable unset).
KxupdateRunner Simulated(const std::string& folder, const std::optional<std::string>& history) {
  KxupdateRunner runner(KXUPDATE_PATH);
  runner.In(folder).Set("KXSIM_BOARD", folder + "/board.ini").Set("XDG_RUNTIME_DIR", folder);
  if (history) {
    runner.Set("KXUPDATE_HISTORY", *history);
  } else {
    runner.Unset("KXUPDATE_HISTORY");
  }
  return runner;
}

std::string Sha256sum(const std::string& path) {
  int status = -1;
  const std::string out = testing::CaptureCommand("sha256sum '" + path + "'", &status);
  EXPECT_EQ(status, 0) << path;
  return out.substr(0, 64);
}

// The records of `history` as kxupdate history --json gives them.
json Records(const std::string& history, const std::string& more = "") {
  const KxupdateRun run =
      KxupdateRunner(KXUPDATE_PATH)("history --json --history " + history + more);
  EXPECT_EQ(run.status, 0) << run.err;
  return Field(run.Json(), "records");
}

const std::vector<std::string> kLabels = {"FPGA1", "FPGA2", "Firm(Appl)", "Firm(Boot)"};

// One board's life: a completed update with retried packets, a run that is
// not needed, a --check that records nothing, and a damaged package. Every
// field of the records, the digest judged by sha256sum.
TEST(HistoryE2eTest, EachRunOnABoardAddsItsRecord) {
  ScratchDir dir;
  const std::string folder = BoardFolder(dir.path() + "/work");
  const std::string history = dir.path() + "/history.jsonl";
  WriteFileText(folder + "/board.ini",
                ReadFileText(folder + "/board.ini") + "[Fault FPGA2]\nRetries=2\n");
  const KxupdateRunner kxupdate = Simulated(folder, "/ignored/for/--history");
  const std::string onLine = " --json --history " + history;

  const KxupdateRun first = kxupdate("--simulate update" + onLine);
  ASSERT_EQ(first.status, 0) << first.err;
  const json all = kLabels;  // every component, in order
  EXPECT_EQ(Field(first.Json(), "written"), all);
  const std::string packageDigest = Sha256sum(folder + "/DERadori.kx");
  const KxupdateRun second = kxupdate("--simulate update" + onLine);
  ASSERT_EQ(Field(second.Json(), "outcome"), "not-needed") << second.err;
  const KxupdateRun check = kxupdate("--simulate update --check" + onLine);
  ASSERT_EQ(check.status, 0) << check.err;

  // A package whose checksum fails: the run stops with 04 after opening.
  auto plain = testing::PlainPackage(testing::ReadFileBytes(folder + "/DERadori.kx"));
  plain[300] ^= 1;
  testing::WriteFileBytes(folder + "/DERadori.kx", testing::StorePlain(plain, 5));
  for (const char* name :
       {"KXFPGA1v01_02_00.rbf", "KXFPGA2v01_02_00.rbf", "KXFirmv01_02_00.s", "KXBootv01_01_00.s"}) {
    fs::remove(folder + "/" + name);  // else they would be merged into a sound package again
  }
  const KxupdateRun damaged = kxupdate("--simulate update" + onLine);
  ASSERT_EQ(damaged.status, 4) << damaged.err;

  const json records = Records(history);
  ASSERT_EQ(records.size(), 3u) << records.dump(1);
  EXPECT_EQ(Fields(records, {"board", "front_end", "outcome", "error_code", "driver_error_name"}),
            json::parse(R"([["KX58-0001", "kxupdate", "completed", null, "kCAM_NO_ERROR"],
                            ["KX58-0001", "kxupdate", "not-needed", null, "kCAM_NO_ERROR"],
                            ["KX58-0001", "kxupdate", "failed", "04", "kCAM_NO_ERROR"]])"));
  EXPECT_EQ(Fields(Field(records[0], "retries"), kLabels), json::parse("[0, 2, 0, 0]"));
  EXPECT_EQ(Fields(records, {"written"}),
            json::array({json::array({all}), json::parse("[[]]"), json::parse("[[]]")}));
  EXPECT_EQ(Fields(Field(records[0], "package_versions"), kLabels),
            json::parse(R"(["01_02_00", "01_02_00", "01_02_00", "01_01_00"])"));
  EXPECT_EQ(Fields(Field(records[0], "installed_before"), kLabels),
            json::parse(R"(["V01.01.00", "V01.01.00", "V01.01.00", "V01.00.00"])"));
  // The second run finds what the first one wrote.
  EXPECT_EQ(Fields(Field(records[1], "installed_before"), kLabels),
            json::parse(R"(["V01.02.00", "V01.02.00", "V01.02.00", null])"));
  EXPECT_EQ(Field(records[0], "package_sha256"), packageDigest);
  EXPECT_EQ(Field(records[1], "package_sha256"), packageDigest);
  EXPECT_EQ(Field(records[2], "package_sha256"), Sha256sum(folder + "/DERadori.kx"));
  const std::string host = testing::SystemHostName();
  for (const json& record : records) {
    EXPECT_EQ(Field(record, "host"), host);
    EXPECT_TRUE(std::regex_match(Field(record, "time").get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")))
        << record;
  }
  // One line a run, each a JSON object as Python reads it.
  WriteFileText(dir.path() + "/judge.py",
                "import json, sys\n"
                "lines = open(sys.argv[1], encoding='utf-8').read().split('\\n')\n"
                "assert lines[-1] == '' and len(lines) == 4, lines\n"
                "assert [json.loads(l)['outcome'] for l in lines[:-1]] == "
                "['completed', 'not-needed', 'failed']\n");
  int status = -1;
  const std::string judged =
      testing::CaptureCommand("python3 " + dir.path() + "/judge.py " + history + " 2>&1", &status);
  EXPECT_EQ(status, 0) << judged;
}

// Runs that never opened a board leave no record: none is there, the one
// named is not, several and nobody to choose, another run holds the lock.
TEST(HistoryE2eTest, RunsThatOpenNoBoardRecordNothing) {
  ScratchDir dir;
  const std::string folder =
      BoardFolder(dir.path() + "/work", "Board1=KX58-0001\nBoard2=KX58-0002\n");
  const std::string history = dir.path() + "/history.jsonl";
  const KxupdateRunner kxupdate = Simulated(folder, history);
  struct Case {
    const char* args;
    int status;
  };
  const Case cases[] = {
      {"--simulate update --board KX58-0009", 1},
      {"--simulate update", 1},  // several boards, no terminal
  };
  for (const Case& c : cases) {
    const KxupdateRun run = kxupdate(c.args);
    EXPECT_EQ(run.status, c.status) << c.args << "\n" << run.err;
  }
  platform::NamedLock held(folder, ".board.ini.kx58-0001.lock", platform::LockFolderRule::kAsFound);
  ASSERT_EQ(held.TryAcquire().status, platform::LockStatus::kAcquired);
  const KxupdateRun locked = kxupdate("--simulate update --board KX58-0001");
  EXPECT_EQ(locked.status, 1) << locked.err;
  EXPECT_NE(locked.err.find("is being updated by process"), std::string::npos) << locked.err;

  WriteFileText(folder + "/board.ini", kDriver);  // no board at all
  const KxupdateRun none = kxupdate("--simulate update");
  EXPECT_EQ(none.status, 1) << none.err;
  EXPECT_FALSE(fs::exists(history));
}

// The place: --history, else KXUPDATE_HISTORY, else the user's state folder
// (made 0700, the file 0644), here for the user nobody with a HOME of theirs.
TEST(HistoryE2eTest, FileIsChosenByOptionThenVariableThenUserStateFolder) {
  const auto nobody = testing::Nobody();
  if (!nobody) GTEST_SKIP() << testing::WhyNoOtherUser();
  if (testing::RunCommand("setpriv --version >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "setpriv (util-linux) is needed to run kxupdate as another user";
  }
  ScratchDir dir;
  ASSERT_TRUE(testing::SetFileMode(dir.path(), 0755));
  const std::string home = dir.path() + "/home";
  const std::string folder = BoardFolder(home + "/work");
  ASSERT_EQ(testing::RunCommand("chown -R " + std::to_string(nobody->uid) + ":" +
                                std::to_string(nobody->gid) + " '" + home + "'"),
            0);
  const std::vector<std::string> asNobody = {"setpriv", "--reuid=" + std::to_string(nobody->uid),
                                             "--regid=" + std::to_string(nobody->gid),
                                             "--clear-groups"};
  KxupdateRunner kxupdate = Simulated(folder, std::nullopt);
  kxupdate.Through(asNobody).Set("HOME", home).Unset("XDG_STATE_HOME");

  ASSERT_EQ(kxupdate("--simulate update").status, 0);
  const std::string state = home + "/.local/state/kxupdate";
  ASSERT_EQ(Records(state + "/history.jsonl").size(), 1u);
  const std::optional<testing::FileStatus> folderStatus = testing::StatusOf(state);
  ASSERT_TRUE(folderStatus.has_value());
  EXPECT_EQ(folderStatus->mode, 0700);
  EXPECT_EQ(folderStatus->owner, nobody->uid);
  const std::optional<testing::FileStatus> fileStatus = testing::StatusOf(state + "/history.jsonl");
  ASSERT_TRUE(fileStatus.has_value());
  EXPECT_EQ(fileStatus->mode, 0644);

  kxupdate.Set("XDG_STATE_HOME", home + "/xdg");
  ASSERT_EQ(kxupdate("--simulate update").status, 0);
  EXPECT_EQ(Records(home + "/xdg/kxupdate/history.jsonl").size(), 1u);

  kxupdate.Set("KXUPDATE_HISTORY", home + "/variable.jsonl");
  ASSERT_EQ(kxupdate("--simulate update").status, 0);
  ASSERT_EQ(kxupdate("--simulate update --history " + home + "/option.jsonl").status, 0);
  EXPECT_EQ(Records(home + "/variable.jsonl").size(), 1u);
  EXPECT_EQ(Records(home + "/option.jsonl").size(), 1u);
  EXPECT_EQ(Records(state + "/history.jsonl").size(), 1u);
}

// A --history that cannot take the record ends the run before the board is
// touched, as a wrong --log-file does.
TEST(HistoryE2eTest, UnusableHistoryFileIsRefusedBeforeAnythingHappens) {
  ScratchDir dir;
  const std::string folder = BoardFolder(dir.path() + "/work");
  WriteFileText(dir.path() + "/kept", "kept\n");
  fs::create_symlink(dir.path() + "/kept", dir.path() + "/link.jsonl");
  fs::create_directories(dir.path() + "/folder.jsonl");
  const std::string boardBefore = ReadFileText(folder + "/board.ini");
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {dir.path() + "/link.jsonl", ": a symbolic link (not followed)\n"},
      {dir.path() + "/folder.jsonl", ": not a regular file\n"},
      {dir.path() + "/no/such/history.jsonl",
       ": cannot be opened or made (No such file or directory)\n"},
  };
  for (const Case& c : cases) {
    const KxupdateRun run =
        Simulated(folder, std::nullopt).Run({"--simulate", "update", "--history", c.path});
    EXPECT_EQ(run.status, 64) << c.path;
    EXPECT_EQ(run.err.rfind("kxupdate: --history " + c.path + c.message, 0), 0u) << run.err;
  }
  EXPECT_EQ(ReadFileText(folder + "/board.ini"), boardBefore);
  EXPECT_FALSE(fs::exists(folder + "/DERadori.kx"));
  EXPECT_EQ(ReadFileText(dir.path() + "/kept"), "kept\n");
}

// kxupdate history: damaged lines are skipped with a warning naming each,
// --board picks one board's runs, the table has a line a run.
TEST(HistoryE2eTest, HistoryCommandSkipsDamagedLinesAndFiltersByBoard) {
  ScratchDir dir;
  const std::string folder =
      BoardFolder(dir.path() + "/work", "Board1=KX58-0001\nBoard2=KX58-0002\n");
  const std::string history = dir.path() + "/history.jsonl";
  const KxupdateRunner kxupdate = Simulated(folder, history);
  ASSERT_EQ(kxupdate("--simulate update --board KX58-0001").status, 0);
  WriteFileText(history, ReadFileText(history) + "{\"time\":\"2026-12-1\n\n[1,2]\n");
  ASSERT_EQ(kxupdate("--simulate update --board KX58-0002").status, 0);
  // A record cut short at the end, as a crash while writing would leave it.
  WriteFileText(history, ReadFileText(history) + "{\"time\":\"2026");

  const KxupdateRun all = KxupdateRunner(KXUPDATE_PATH)("history --json --history " + history);
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(Fields(Field(all.Json(), "records"), {"board", "outcome"}),
            json::parse(R"([["KX58-0001", "completed"], ["KX58-0002", "completed"]])"));
  EXPECT_EQ(Fields(Field(all.Json(), "damaged_lines"), {"line"}), json::parse("[[2], [4], [6]]"));
  EXPECT_EQ(Field(all.Json(), "file"), history);
  EXPECT_EQ(all.err, "kxupdate: warning: " + history +
                         " line 2 skipped: not JSON: a string without its end at byte 18\n"
                         "kxupdate: warning: " +
                         history +
                         " line 4 skipped: not a JSON object\n"
                         "kxupdate: warning: " +
                         history +
                         " line 6 skipped: not JSON: a string without its end at byte 13\n");

  EXPECT_EQ(Records(history, " --board KX58-0002").size(), 1u);
  const KxupdateRun table =
      KxupdateRunner(KXUPDATE_PATH)("history --board KX58-0002 --history " + history);
  EXPECT_EQ(table.status, 0);
  EXPECT_EQ(table.out.rfind("TIME ", 0), 0u) << table.out;
  EXPECT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), 2) << table.out;
  EXPECT_NE(table.out.find("KX58-0002  kxupdate  completed  -"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("V01.01.00 -> 01_02_00"), std::string::npos) << table.out;
  EXPECT_EQ(table.out.find("KX58-0001"), std::string::npos) << table.out;

  const KxupdateRun missing =
      KxupdateRunner(KXUPDATE_PATH)("history --history " + dir.path() + "/none");
  EXPECT_EQ(missing.status, 0);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "kxupdate: no history yet: " + dir.path() + "/none\n");
  const KxupdateRun folderRun = KxupdateRunner(KXUPDATE_PATH)("history --history " + dir.path());
  EXPECT_EQ(folderRun.status, 1);
  EXPECT_EQ(folderRun.err.rfind(
                "kxupdate: cannot read the history " + dir.path() + ": not a regular file", 0),
            0u)
      << folderRun.err;
}

// Two updates of two boards at once record into one file: both records are
// there, whole.
TEST(HistoryE2eTest, TwoRunsAtOnceBothRecord) {
  ScratchDir dir;
  const std::string history = dir.path() + "/history.jsonl";
  const std::string one = BoardFolder(dir.path() + "/one", "Board1=KX58-0001\n");
  const std::string two = BoardFolder(dir.path() + "/two", "Board1=KX58-0002\n");
  KxupdateRun runs[2];
  std::thread first([&] { runs[0] = Simulated(one, history)("--simulate update"); });
  std::thread second([&] { runs[1] = Simulated(two, history)("--simulate update"); });
  first.join();
  second.join();
  EXPECT_EQ(runs[0].status, 0) << runs[0].err;
  EXPECT_EQ(runs[1].status, 0) << runs[1].err;
  json boards = Fields(Records(history), {"board"});
  std::sort(boards.begin(), boards.end());
  EXPECT_EQ(boards, json::parse(R"([["KX58-0001"], ["KX58-0002"]])"));
}

}  // namespace
}  // namespace kx
