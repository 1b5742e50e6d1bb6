#include "platform/local_date.h"

#include <gtest/gtest.h>

#include <ctime>

namespace kx::platform {
namespace {

bool Same(const LocalDate& a, const LocalDate& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

// The seconds since 1970 and the system's local clock tell the same day (a
// wrong epoch or zone would move it): looked at again should midnight pass
// between the readings.
TEST(LocalDateWindowsTest, EpochSecondsAndTheLocalClockAgree) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    const LocalDate before = TodayLocal();
    const LocalDate at = LocalDateAt(std::time(nullptr));
    const LocalTime now = NowLocal();
    if (!Same(before, TodayLocal())) continue;
    EXPECT_TRUE(Same(at, before)) << at.year << "-" << at.month << "-" << at.day;
    EXPECT_TRUE(Same(now.date, before));
    EXPECT_GE(now.millisecond, 0);
    EXPECT_LE(now.millisecond, 999);
    return;
  }
  FAIL() << "the date kept changing";
}

TEST(LocalDateWindowsTest, KnownMomentsInUniversalTerms) {
  // Whatever the zone, a moment falls on its UTC day or one next to it.
  const LocalDate d = LocalDateAt(1700000000);  // 2023-11-14 22:13:20 UTC
  EXPECT_EQ(d.year, 2023);
  EXPECT_EQ(d.month, 11);
  EXPECT_TRUE(d.day == 14 || d.day == 15 || d.day == 13) << d.day;
}

}  // namespace
}  // namespace kx::platform
