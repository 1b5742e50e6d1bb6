/*
 * Tests that AppendRecordLine adds one whole line per call to a file it makes readable to all, and
 * refuses links, non-regular files, files with several names, files it cannot open and records
 * holding a line break. ProbeRecordFile must report the same problem as AppendRecordLine for each
 * of those paths. DescribeAppendStatus must turn a status into words. Forked writers and a reader
 * run at once to check that appends never interleave and are never seen in part. ReadRecordFile
 * must read only regular files, following a symbolic link. Each test works by relative names
 * inside its own ScratchDir.
 */
#include "platform/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "platform/testing/posix/child_process.h"
#include "tests/scratch_dir.h"

namespace kx::platform {
namespace {

using testing::ReadFileText;
using testing::ScratchDir;
using testing::WriteFileText;

TEST(AppendRecordLineTest, AppendsWholeLinesToAFileItMakesReadableToAll) {
  ScratchDir dir;
  // The umask covers only the call that makes the file, so the 0644 check below shows the mode is
  // set in spite of a umask that would leave 0600. It is restored before the second call, which
  // must append to the same file.
  const mode_t oldMask = ::umask(077);
  EXPECT_TRUE(AppendRecordLine("history.jsonl", R"({"n":1})"));
  ::umask(oldMask);
  EXPECT_TRUE(AppendRecordLine("history.jsonl", R"({"n":2})"));
  EXPECT_EQ(ReadFileText("history.jsonl"), "{\"n\":1}\n{\"n\":2}\n");
  struct stat info {};
  ASSERT_EQ(::stat("history.jsonl", &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

// A line cut short by a crash keeps its damage to itself: the next record
// starts on a line of its own.
TEST(AppendRecordLineTest, EndsACutLineBeforeItsOwn) {
  ScratchDir dir;
  // The second record stops mid-line with no line end; the expected text shows one newline put
  // after "bo" before record 3 is written.
  WriteFileText("history.jsonl", "{\"n\":1}\n{\"n\":2,\"bo");
  EXPECT_TRUE(AppendRecordLine("history.jsonl", R"({"n":3})"));
  EXPECT_EQ(ReadFileText("history.jsonl"), "{\"n\":1}\n{\"n\":2,\"bo\n{\"n\":3}\n");
}

TEST(AppendRecordLineTest, RefusesWhatIsNoFileOfTheUsersAndLeavesItAlone) {
  ScratchDir dir;
  WriteFileText("target", "kept\n");
  ASSERT_EQ(::symlink("target", "link"), 0);
  ASSERT_EQ(::symlink("missing", "dangling"), 0);
  ASSERT_EQ(::mkdir("folder", 0755), 0);
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  WriteFileText("linked", "kept\n");
  ASSERT_EQ(::link("linked", "second-name"), 0);
  WriteFileText("theirs", "kept\n");
  // Only root can give the file to another owner, so the problem expected for "theirs" depends on
  // this flag.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown("theirs", 12345, 12345), 0);
  }
  struct Case {
    const char* path;
    AppendProblem problem;
  };
  const Case cases[] = {
      {"link", AppendProblem::kLink},
      {"dangling", AppendProblem::kLink},
      {"folder", AppendProblem::kNotRegular},
      {"fifo", AppendProblem::kNotRegular},  // refused, not waited on
      {"second-name", AppendProblem::kSeveralNames},
      {"no-folder/history.jsonl", AppendProblem::kCannotOpen},
      {"theirs", root ? AppendProblem::kForeignOwner : AppendProblem::kCannotOpen},
  };
  // Every refused path must give the same problem through both functions, whether appending or
  // only probing.
  for (const Case& c : cases) {
    EXPECT_EQ(AppendRecordLine(c.path, "{}").problem, c.problem) << c.path;
    EXPECT_EQ(ProbeRecordFile(c.path).problem, c.problem) << c.path;
  }
  // A refusal must touch nothing: link targets and the second hard-link name keep their text, and
  // the dangling link must not create "missing".
  EXPECT_EQ(ReadFileText("target"), "kept\n");
  EXPECT_EQ(ReadFileText("linked"), "kept\n");
  EXPECT_EQ(ReadFileText("theirs"), "kept\n");
  EXPECT_FALSE(testing::FileExists("missing"));
  // A record holding a newline is refused before any file is made, so no empty history is left
  // behind.
  EXPECT_EQ(AppendRecordLine("history.jsonl", "two\nlines").problem, AppendProblem::kWriteError);
  EXPECT_FALSE(testing::FileExists("history.jsonl"));
}

TEST(AppendRecordLineTest, DescriptionsNameTheCause) {
  EXPECT_EQ(DescribeAppendStatus({AppendProblem::kLink, 0}), "a symbolic link (not followed)");
  EXPECT_EQ(DescribeAppendStatus({AppendProblem::kCannotOpen, ENOENT}),
            "cannot be opened or made (No such file or directory)");
  EXPECT_EQ(DescribeAppendStatus({AppendProblem::kWriteError, 0}),
            "cannot be written to (the write stopped short)");
}

// A line of `size` bytes that says who wrote it and which one it is.
std::string Line(char writer, int index, std::size_t size) {
  // For example Line('a', 3, 10) is "a3:" filled out with 'a' to "a3:aaaaaaa"; `size` must be at
  // least the prefix length.
  std::string line = std::string(1, writer) + std::to_string(index) + ":";
  line.resize(size, writer);
  return line;
}

// Two processes append at once, each line longer than a page, while a third
// reads: nothing is lost, no line has bytes of another, and the reader never
// sees a line in part.
TEST(AppendRecordLineTest, ConcurrentAppendersLoseNothingAndInterleaveNoBytes) {
  ScratchDir dir;
  constexpr int kLines = 150;
  // Lines run from 9000 to 9149 bytes, one byte longer per index, so a line cut or joined to
  // another no longer matches its expected length.
  constexpr std::size_t kSize = 9000;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> children;
  // 'a' and 'b' append; 'r' only reads, kLines times.
  for (char writer : {'a', 'b', 'r'}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(go[1]);
      char byte;
      while (::read(go[0], &byte, 1) < 0) {  // all start when the pipe closes
      }
      ::alarm(120);  // a hang guard only
      int status = 0;
      for (int i = 0; i < kLines; ++i) {
        if (writer != 'r') {
          if (!AppendRecordLine("history.jsonl", Line(writer, i, kSize + i))) status = 1;
          continue;
        }
        std::string seen;
        // A non-empty file whose last byte is not a newline means the reader caught a line in
        // part; exit status 2 reports it.
        if (ReadRecordFile("history.jsonl", seen).problem == FileProblem::kNone && !seen.empty() &&
            seen.back() != '\n') {
          status = 2;
        }
      }
      ::_exit(status);
    }
    children.push_back(child);
  }
  ::close(go[0]);
  ::close(go[1]);
  for (pid_t child : children) {
    int raw = 0;
    ASSERT_EQ(::waitpid(child, &raw, 0), child);
    // Status 1 is a failed append, 2 a partial line; a child killed by the alarm does not count as
    // exited.
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << "child ended with " << raw;
  }

  std::string text;
  ASSERT_TRUE(ReadRecordFile("history.jsonl", text));
  std::istringstream lines(text);
  std::map<char, int> next;
  int count = 0;
  // next[writer] counts each writer's lines, so its lines must come in order with their exact
  // length and fill; a line mixing bytes of two writers fails its comparison.
  for (std::string line; std::getline(lines, line); ++count) {
    const char writer = line.empty() ? '?' : line[0];
    ASSERT_EQ(line, Line(writer, next[writer], kSize + next[writer])) << "line " << count + 1;
    ++next[writer];
  }
  // 150 lines from each of the two writers, 300 in all, with nothing lost.
  EXPECT_EQ(count, 2 * kLines);
  EXPECT_EQ(next['a'], kLines);
  EXPECT_EQ(next['b'], kLines);
}

// A missing path gives kNotFound and a fifo or "." gives kNotRegular, each leaving `text` as it
// was; a link is followed for reading, unlike for appending.
TEST(ReadRecordFileTest, ReadsRegularFilesOnly) {
  ScratchDir dir;
  WriteFileText("history.jsonl", "one\n");
  ASSERT_EQ(::symlink("history.jsonl", "link"), 0);
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  std::string text = "untouched";
  EXPECT_EQ(ReadRecordFile("missing", text).problem, FileProblem::kNotFound);
  EXPECT_EQ(ReadRecordFile("fifo", text).problem, FileProblem::kNotRegular);
  EXPECT_EQ(ReadRecordFile(".", text).problem, FileProblem::kNotRegular);
  EXPECT_EQ(text, "untouched");
  ASSERT_TRUE(ReadRecordFile("link", text));
  EXPECT_EQ(text, "one\n");
}

}  // namespace
}  // namespace kx::platform
