#include "platform/environment.h"

#include <gtest/gtest.h>

namespace kx::platform {
namespace {

// Set, empty and removed are three different answers; a name the system
// cannot hold is refused, not half set.
TEST(EnvironmentTest, SetEmptyAndUnsetAreToldApart) {
  const std::string name = "KX_ENVIRONMENT_TEST";
  ASSERT_TRUE(SetEnvironmentVariable(name, "ja_JP.UTF-8 \xE6\x97\xA5"));
  EXPECT_EQ(EnvironmentVariable(name), "ja_JP.UTF-8 \xE6\x97\xA5");
  ASSERT_TRUE(SetEnvironmentVariable(name, ""));
  EXPECT_EQ(EnvironmentVariable(name), "");
  ASSERT_TRUE(SetEnvironmentVariable(name, std::nullopt));
  EXPECT_EQ(EnvironmentVariable(name), std::nullopt);
  EXPECT_FALSE(SetEnvironmentVariable("KX=BROKEN", "x"));
  EXPECT_FALSE(SetEnvironmentVariable("", "x"));
  EXPECT_EQ(EnvironmentVariable("KX"), std::nullopt);
}

}  // namespace
}  // namespace kx::platform
