#include "platform/environment.h"

#include <gtest/gtest.h>

#include "platform/testing/process.h"

namespace kx::platform {
namespace {

// Windows keeps the environment in UTF-16 and compares names without regard
// to case; the processes we start see what we set.
TEST(EnvironmentWindowsTest, Utf8ValuesNamesWithoutCaseAndChildrenSeeThem) {
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC";
  ASSERT_TRUE(SetEnvironmentVariable("KX_Test_Variable", japanese));
  EXPECT_EQ(EnvironmentVariable("KX_TEST_VARIABLE"), japanese);
  ASSERT_TRUE(SetEnvironmentVariable("KX_TEST_VARIABLE", std::string()));
  EXPECT_EQ(EnvironmentVariable("kx_test_variable"), std::string());
  ASSERT_TRUE(SetEnvironmentVariable("KX_TEST_VARIABLE", std::string("seen")));
  const testing::ProcessOutcome child = testing::RunShellCommand("echo %KX_TEST_VARIABLE%");
  ASSERT_TRUE(child.started) << child.whyNot;
  EXPECT_EQ(child.out.substr(0, 4), "seen");
  ASSERT_TRUE(SetEnvironmentVariable("KX_TEST_VARIABLE", std::nullopt));
  EXPECT_EQ(EnvironmentVariable("KX_TEST_VARIABLE"), std::nullopt);
  EXPECT_FALSE(SetEnvironmentVariable("KX=TEST", std::string("x")));
}

}  // namespace
}  // namespace kx::platform
