// The record file's names on Windows: UTF-8 names reach the file they name,
// and a name that is not UTF-8 reaches none.
#include "platform/record_file.h"

#include "platform/win32/windows_api.h"

#include <gtest/gtest.h>

#include "tests/scratch_dir.h"

namespace kx::platform {
namespace {

using kx::testing::ListWorkingDirectory;
using kx::testing::ScratchDir;

TEST(RecordFileWindowsTest, AppendsAndReadsAFileNamedBeyondAscii) {
  ScratchDir dir;
  const std::string name = "\xE5\xB1\xA5\xE6\xAD\xB4.jsonl";  // 履歴.jsonl
  EXPECT_TRUE(ProbeRecordFile(name));
  EXPECT_TRUE(AppendRecordLine(name, R"({"n":1})"));
  EXPECT_TRUE(AppendRecordLine(name, R"({"n":2})"));
  std::string text;
  ASSERT_TRUE(ReadRecordFile(name, text));
  EXPECT_EQ(text, "{\"n\":1}\n{\"n\":2}\n");
  EXPECT_EQ(ListWorkingDirectory(), std::vector<std::string>{name});
}

// With its bytes replaced by U+FFFD such a name would make and fill another
// file than the one named.
TEST(RecordFileWindowsTest, ANameThatIsNotUtf8IsRefusedAndNothingMade) {
  ScratchDir dir;
  for (const char* name : {"history\xFF.jsonl", "\xE5\xB1.jsonl", "a\xC0\xAF.jsonl"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(name)));
    const AppendStatus probed = ProbeRecordFile(name);
    EXPECT_EQ(probed.problem, AppendProblem::kCannotOpen);
    EXPECT_EQ(probed.error, ERROR_INVALID_NAME);
    const AppendStatus appended = AppendRecordLine(name, "{}");
    EXPECT_EQ(appended.problem, AppendProblem::kCannotOpen);
    EXPECT_EQ(appended.error, ERROR_INVALID_NAME);
    std::string text;
    EXPECT_EQ(ReadRecordFile(name, text).problem, FileProblem::kNotFound);
  }
  EXPECT_EQ(ListWorkingDirectory(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kx::platform
