/*
 * Tests where the history file goes, how runs are appended to it and how it is read back. The path
 * is chosen from the option, then the environment, then the state folder. Appending makes the
 * folder and adds one line per record. Reading skips damaged lines but reports their numbers, and
 * two child processes appending at once must lose no record.
 */
#include "history/history_file.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "history/record_line.h"
#include "platform/testing/pipe.h"
#include "platform/testing/posix/child_process.h"
#include "platform/testing/posix/file_mode.h"
#include "platform/testing/posix/non_regular_files.h"
#include "tests/scratch_dir.h"

namespace kx {
namespace {

using testing::ReadFileText;
using testing::ScratchDir;
using testing::WriteFileText;

// Sets only the three members ReadRecordLine requires (time, board, outcome), so a line written
// from it reads back as a record.
RunRecord Record(const std::string& board, const std::string& time) {
  RunRecord record;
  record.time = time;
  record.board = board;
  record.outcome = "completed";
  return record;
}

TEST(HistoryPlaceTest, OptionThenEnvironmentThenStateFolder) {
  const platform::StateFolder folder{"/home/a/.local/state/kxupdate", false, {}};
  struct Case {
    std::optional<std::string> option;
    std::optional<std::string> environment;
    std::string path;
    bool makesFolder;
  };
  // An empty environment value counts as unset and falls through to the state folder. An option
  // wins even when the environment is set, and a relative option stays relative. Only the
  // state-folder path sets folder, the folder to be made before appending.
  const Case cases[] = {
      {"mine.jsonl", "/env.jsonl", "mine.jsonl", false},
      {std::nullopt, "/env.jsonl", "/env.jsonl", false},
      {std::nullopt, "", "/home/a/.local/state/kxupdate/history.jsonl", true},
      {std::nullopt, std::nullopt, "/home/a/.local/state/kxupdate/history.jsonl", true},
  };
  for (const Case& c : cases) {
    const HistoryPlace place = ChooseHistoryPlace(c.option, c.environment, folder);
    EXPECT_EQ(place.path, c.path);
    EXPECT_EQ(place.folder.has_value(), c.makesFolder) << c.path;
  }
  // The third StateFolder field is its problem text. With no option, no environment and a folder
  // without a path, the path stays empty and the problem gets a prefix; AppendToHistory then
  // returns that same text instead of writing.
  const HistoryPlace none = ChooseHistoryPlace(std::nullopt, std::nullopt, {{}, false, "no HOME"});
  EXPECT_EQ(none.path, "");
  EXPECT_EQ(none.problem, "no place for the history: no HOME");
  EXPECT_EQ(AppendToHistory(none, Record("B", "T")), "no place for the history: no HOME");
}

TEST(AppendToHistoryTest, MakesTheStateFolderAndAppendsOneLineARun) {
  ScratchDir dir;
  // The state folder does not exist yet; the first append must create it, parents included.
  const HistoryPlace place =
      ChooseHistoryPlace(std::nullopt, std::nullopt, {dir.path() + "/state/kxupdate", false, {}});
  EXPECT_EQ(AppendToHistory(place, Record("KX58-0001", "T1")), "");
  EXPECT_EQ(AppendToHistory(place, Record("KX58-0002", "T2")), "");
  // Each append adds its record's RecordLine plus "\n", in the order the appends were made.
  EXPECT_EQ(
      ReadFileText("state/kxupdate/history.jsonl"),
      RecordLine(Record("KX58-0001", "T1")) + "\n" + RecordLine(Record("KX58-0002", "T2")) + "\n");
  // The link's target does not exist. Appending must refuse the symbolic link itself rather than
  // follow it and create the target.
  ASSERT_TRUE(testing::MakeSymbolicLink("elsewhere", "link.jsonl"));
  EXPECT_EQ(AppendToHistory({"link.jsonl", std::nullopt, {}}, Record("B", "T")),
            "the history link.jsonl a symbolic link (not followed)");
}

// Damaged lines are skipped and told by number; blank lines, a byte-order
// mark and CR LF line ends are no damage; a last line cut short is.
TEST(ReadHistoryTest, SkipsDamagedLinesAndNamesThem) {
  const std::string text = "\xEF\xBB\xBF" + RecordLine(Record("A", "T1")) + "\r\n" +  // 1
                           "\n" +                                                     // 2
                           "garbage\n" +                                              // 3
                           "   \n" +                                                  // 4
                           RecordLine(Record("B", "T2")) + "\n" +                     // 5
                           R"({"time":"T3","board":"C"})" + "\n" +                    // 6
                           RecordLine(Record("D", "T4")).substr(0, 30);               // 7
  const HistoryContents contents = ReadHistoryText(text);
  ASSERT_EQ(contents.records.size(), 2u);
  EXPECT_EQ(contents.records[0].board, "A");
  EXPECT_EQ(contents.records[1].board, "B");
  ASSERT_EQ(contents.damaged.size(), 3u);
  EXPECT_EQ(contents.damaged[0].number, 3u);
  // The problem carries the same "not JSON: " prefix that ReadRecordLine puts before the parser's
  // message.
  EXPECT_EQ(contents.damaged[0].problem, "not JSON: no value at byte 0");
  EXPECT_EQ(contents.damaged[1].number, 6u);
  EXPECT_EQ(contents.damaged[1].problem, "no \"outcome\"");
  // Only the cut line's number is checked, since its problem text depends on where the cut lands.
  EXPECT_EQ(contents.damaged[2].number, 7u);
}

TEST(ReadHistoryTest, NoFileIsNoRecordYet) {
  ScratchDir dir;
  // A missing file is reported through file.problem as kNotFound, not as damage, and yields no
  // records.
  const HistoryContents contents = ReadHistory("history.jsonl");
  EXPECT_EQ(contents.file.problem, platform::FileProblem::kNotFound);
  EXPECT_TRUE(contents.records.empty());
  ASSERT_TRUE(testing::MakeFolder("folder", 0755));
  EXPECT_EQ(ReadHistory("folder").file.problem, platform::FileProblem::kNotRegular);
}

// Two processes record runs of their boards at once: every record can be
// read back, each board's in the order they were made.
TEST(AppendToHistoryTest, TwoProcessesAppendingLoseNothing) {
  ScratchDir dir;
  constexpr int kRuns = 100;
  // No folder is given, so AppendToHistory has nothing to make and writes straight to the path.
  const HistoryPlace place{dir.path() + "/history.jsonl", std::nullopt, {}};
  // The go pipe is a start gate. Each child closes its copy of the write end, and the parent
  // closes its own once both children exist. Only then does every child's read see end of file, so
  // both start appending together.
  testing::TestPipe go;
  ASSERT_NE(go.readEnd(), platform::kNoHandle);
  std::vector<platform::ProcessId> children;
  for (const char* board : {"KX58-0001", "KX58-0002"}) {
    const std::optional<platform::ProcessId> child = testing::StartChild(
        [&] {
          go.CloseWriteEnd();
          char byte;
          // Nothing is ever written to the pipe, so this loop only waits for end of file.
          while (go.ReadByte(byte)) {  // all start when the pipe closes
          }
          RunRecord record = Record(board, "T");
          // Each line is over 5000 bytes, so any interleaving of the two children's writes would
          // show up below as damaged lines.
          record.driverErrorName = std::string(5000, 'x');  // longer than a pipe's atomic write
          int status = 0;
          for (int i = 0; i < kRuns; ++i) {
            // retries[0] carries the run's index, so the read-back can check each board's order.
            record.retries[0] = i;
            // Any failed append makes the child exit with status 1.
            if (!AppendToHistory(place, record).empty()) status = 1;
          }
          return status;
        },
        120);  // a hang guard only
    ASSERT_TRUE(child.has_value());
    children.push_back(*child);
  }
  go.CloseWriteEnd();
  for (const platform::ProcessId child : children) {
    const int status = testing::WaitForChild(child);
    // -1 means waiting for the child failed, not that the child failed.
    ASSERT_NE(status, -1) << "the child could not be waited for";
    EXPECT_EQ(status, 0);
  }
  const HistoryContents contents = ReadHistory(place.path);
  EXPECT_TRUE(contents.damaged.empty());
  ASSERT_EQ(contents.records.size(), 2u * kRuns);
  // next[board] starts at 0 through the map's default. Each record must carry the next index for
  // its board (0 to 99). That proves per-board order while letting the two boards' lines
  // interleave.
  std::map<std::string, int> next;
  for (const RunRecord& record : contents.records) {
    EXPECT_EQ(record.retries[0], next[record.board]++) << record.board;
  }
}

}  // namespace
}  // namespace kx
