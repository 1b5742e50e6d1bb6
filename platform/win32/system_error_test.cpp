/*
 * Checks that the system's error words fit inside a sentence, that a code without text falls back
 * to its number, and that codes map to the file problem they stand for, with the caller's fallback
 * for the rest.
 */
#include "platform/system_error.h"

#include "platform/win32/windows_api.h"

#include <gtest/gtest.h>

#include "platform/file_problem.h"

namespace kx::platform {
namespace {

// The system's words go inside our sentences: no final period or line end.
TEST(SystemErrorWindowsTest, TheSystemsWordsFitInASentence) {
  for (int error :
       {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_DISK_FULL, ERROR_INVALID_PARAMETER}) {
    const std::string text = SystemErrorText(error);
    ASSERT_FALSE(text.empty()) << error;
    EXPECT_NE(text.back(), '.') << text;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  }
  // 0x2345678 is 36984440 in decimal; the test holds only while the system has no message for it.
  EXPECT_EQ(SystemErrorText(0x2345678), "error 36984440");  // no text of the system's
}

TEST(SystemErrorWindowsTest, CodesBecomeTheProblemTheyMean) {
  const struct {
    int error;
    FileProblem problem;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, FileProblem::kNotFound},
      {ERROR_PATH_NOT_FOUND, FileProblem::kNotFound},
      {ERROR_ACCESS_DENIED, FileProblem::kPermission},
      {ERROR_SHARING_VIOLATION, FileProblem::kReadError},
      {ERROR_DISK_FULL, FileProblem::kReadError},
  };
  // Sharing violation and disk full are in no mapped group, so they come back as the kReadError
  // passed in.
  for (const auto& c : cases) {
    EXPECT_EQ(FileStatus::FromSystemError(c.error, FileProblem::kReadError).problem, c.problem)
        << c.error;
  }
  EXPECT_TRUE(IsPermissionError(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(IsPermissionError(ERROR_SHARING_VIOLATION));
}

}  // namespace
}  // namespace kx::platform
