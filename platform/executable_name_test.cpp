/*
 * Checks BaseNameOf on plain, extended, dotted-folder and hidden names, and that the test binary's
 * own path names a regular file whose base name is kx_platform_test.
 */
#include "platform/executable_name.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace kx::platform {
namespace {

TEST(ExecutableNameTest, BaseNameDropsFolderAndExtension) {
  EXPECT_EQ(BaseNameOf("/opt/kx/DERadori"), "DERadori");
  EXPECT_EQ(BaseNameOf("DERadori.exe"), "DERadori");
  // The dot in the folder "b.c" is ignored, because the extension is looked for only after the
  // last slash.
  EXPECT_EQ(BaseNameOf("/a/b.c/DERadori2.bin"), "DERadori2");
  EXPECT_EQ(BaseNameOf(".hidden"), ".hidden");
  EXPECT_EQ(ExecutableBaseName(), "kx_platform_test");
  const std::optional<std::string> path = ExecutablePath();
  ASSERT_TRUE(path);
  EXPECT_TRUE(std::filesystem::is_regular_file(*path)) << *path;
  EXPECT_EQ(BaseNameOf(*path), "kx_platform_test");
}

}  // namespace
}  // namespace kx::platform
