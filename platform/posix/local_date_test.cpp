// The POSIX clock follows the TZ variable, which a test can set.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "platform/local_date.h"

namespace kx::platform {
namespace {

TEST(LocalDateAtTest, FollowsTheTimeZone) {
  setenv("TZ", "UTC", 1);
  tzset();
  LocalDate d = LocalDateAt(1700000000);  // 2023-11-14 22:13:20 UTC
  EXPECT_EQ(d.year, 2023);
  EXPECT_EQ(d.month, 11);
  EXPECT_EQ(d.day, 14);
  setenv("TZ", "Asia/Tokyo", 1);
  tzset();
  EXPECT_EQ(LocalDateAt(1700000000).day, 15);
  unsetenv("TZ");
  tzset();
}

}  // namespace
}  // namespace kx::platform
