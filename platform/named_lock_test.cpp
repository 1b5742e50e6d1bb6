/*
 * Checks that SafeFileName keeps letters, digits, dots, dashes and underscores, and turns slashes,
 * spaces and each byte of non-ASCII text into one underscore apiece.
 */
#include "platform/named_lock.h"

#include <gtest/gtest.h>

namespace kx::platform {
namespace {

TEST(NamedLockNameTest, AnyNameMakesOneFileName) {
  EXPECT_EQ(NamedLock::SafeFileName("../x y/KX58"), ".._x_y_KX58");
  EXPECT_EQ(NamedLock::SafeFileName("KX58-0001_a.b"), "KX58-0001_a.b");
  EXPECT_EQ(NamedLock::SafeFileName("KX58\xE3\x81\x82"), "KX58___");
}

}  // namespace
}  // namespace kx::platform
