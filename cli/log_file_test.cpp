// kxupdate update --log-file on any system: appended to, made, or refused
// before the run.
#include "cli/log_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/scratch_dir.h"

namespace kx::cli {
namespace {

using kx::testing::ListWorkingDirectory;
using kx::testing::ReadFileText;
using kx::testing::ScratchDir;
using kx::testing::WriteFileText;

// An old log grows at its end and a new one is made; a folder, a name in a
// folder that is not there and no name at all are refused up front, saying
// why, and nothing is made for them.
TEST(LogFileTest, AppendsOrIsRefusedUpFront) {
  ScratchDir dir;
  WriteFileText("old.log", "first run\n");
  ASSERT_TRUE(std::filesystem::create_directory("folder"));
  for (const char* name : {"old.log", "new.log"}) {
    std::string problem;
    const std::unique_ptr<LogFile> file = LogFile::Open(name, problem);
    ASSERT_NE(file, nullptr) << name << ": " << problem;
    file->Append("one\n");
    file->Append("two\n");
    EXPECT_EQ(file->WriteProblem(), "") << name;
  }
  EXPECT_EQ(ReadFileText("old.log"), "first run\none\ntwo\n");
  EXPECT_EQ(ReadFileText("new.log"), "one\ntwo\n");

  const std::pair<std::string, std::string> refused[] = {
      {"", "--log-file needs a file name"},
      {"folder", "cannot append to the log file folder: it is a folder"},
      {"missing/run.log",
       "cannot append to the log file missing/run.log: its folder does not exist"},
  };
  for (const auto& [name, why] : refused) {
    std::string problem;
    EXPECT_EQ(LogFile::Open(name, problem), nullptr) << name;
    EXPECT_EQ(problem, why);
  }
  EXPECT_EQ(ListWorkingDirectory(), (std::vector<std::string>{"folder", "new.log", "old.log"}));
}

}  // namespace
}  // namespace kx::cli
