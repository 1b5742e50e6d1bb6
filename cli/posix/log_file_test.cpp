// kxupdate update --log-file: which names take the log, and what a refused
// one is told.
#include "cli/log_file.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/testing/posix/child_process.h"
#include "platform/testing/posix/file_mode.h"
#include "platform/testing/posix/file_status.h"
#include "platform/testing/posix/non_regular_files.h"
#include "tests/folder_snapshot.h"
#include "tests/scratch_dir.h"

namespace kx::cli {
namespace {

using testing::ReadFileText;
using testing::ScratchDir;
using testing::WriteFileText;

// Each refused name: the cause told, and nothing made or written anywhere
// (the folder's snapshot stays as it was). Every case runs in a child with a
// guard, so that a refusal that waits (on a FIFO) fails instead of hanging.
TEST(LogFileTest, RefusesWhatIsNoRegularFileWithoutTouchingIt) {
  ScratchDir dir;
  ASSERT_TRUE(testing::MakeFolder("folder", 0755));
  ASSERT_TRUE(testing::MakeFifo("fifo", 0644));
  WriteFileText("target.log", "kept\n");
  ASSERT_TRUE(testing::MakeSymbolicLink("target.log", "link.log"));
  ASSERT_TRUE(testing::MakeSymbolicLink("nowhere.log", "dangling.log"));
  const testing::SocketFile socketFile("socket");
  ASSERT_TRUE(socketFile.bound());

  struct Case {
    const char* path;
    const char* cause;
  };
  const Case cases[] = {
      {"no/such/folder/x.log", "its folder does not exist"},
      {"target.log/x.log", "a name on its path is not a folder"},
      {"folder", "it is a folder"},
      {"fifo", "it is a FIFO, not a regular file"},
      {"link.log", "it is a symbolic link (name the file itself)"},
      {"dangling.log", "it is a symbolic link (name the file itself)"},
      {"socket", "it is a socket, not a regular file"},
      {"/dev/null", "it is a device, not a regular file"},
  };
  const auto before = testing::SnapshotFolder(dir.path());
  for (const Case& c : cases) {
    const int result = testing::RunInChild([&] {
      std::string problem;
      auto file = LogFile::Open(c.path, problem);
      const std::string expected =
          std::string("cannot append to the log file ") + c.path + ": " + c.cause;
      if (file) return 1;
      if (problem != expected) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 2;
      }
      return 0;
    });
    EXPECT_EQ(result, 0) << c.path;
  }
  // A FIFO with a reader waiting is refused all the same and gets nothing.
  {
    testing::FifoReader reader("fifo");
    ASSERT_TRUE(reader.reading());
    std::string problem;
    EXPECT_EQ(LogFile::Open("fifo", problem), nullptr);
    EXPECT_FALSE(reader.TakeByte());
  }
  EXPECT_EQ(testing::SnapshotFolder(dir.path()), before);
  EXPECT_EQ(ReadFileText("target.log"), "kept\n");
}

TEST(LogFileTest, AppendsToAFileOrMakesIt) {
  ScratchDir dir;
  WriteFileText("old.log", "first run\n");
  ASSERT_TRUE(testing::SetFileMode("old.log", 0600));
  for (const char* name : {"old.log", "new.log"}) {
    std::string problem;
    auto file = LogFile::Open(name, problem);
    ASSERT_NE(file, nullptr) << name << ": " << problem;
    EXPECT_EQ(problem, "");
    file->Append("one\n");
    file->Append("");
    file->Append("two\n");
    EXPECT_EQ(file->WriteProblem(), "") << name;
    EXPECT_EQ(file->path(), name);
  }
  EXPECT_EQ(ReadFileText("old.log"), "first run\none\ntwo\n");
  EXPECT_EQ(ReadFileText("new.log"), "one\ntwo\n");
  const std::optional<testing::FileStatus> old = testing::StatusOf("old.log");
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(old->mode, 0600) << "an existing file keeps its mode";
  const int mask = testing::FileCreationMask();
  const std::optional<testing::FileStatus> made = testing::StatusOf("new.log");
  ASSERT_TRUE(made.has_value());
  EXPECT_EQ(made->mode, 0666 & ~mask);
}

// Permissions apply to a user who is not root: the cause says so.
TEST(LogFileTest, AFileTheUserMayNotWriteIsRefused) {
  ScratchDir dir;
  WriteFileText("root.log", "");
  ASSERT_TRUE(testing::SetFileMode("root.log", 0444));  // not even its owner may write it
  ASSERT_TRUE(testing::SetFileMode(dir.path(), 0755));
  const int result = testing::RunInChild([] {
    if (!testing::GiveUpRoot()) return 3;
    std::string problem;
    if (LogFile::Open("root.log", problem)) return 1;
    return problem == "cannot append to the log file root.log: permission denied" ? 0 : 2;
  });
  EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace kx::cli
