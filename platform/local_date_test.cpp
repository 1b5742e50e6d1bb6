/*
 * Checks that a leap day is accepted and that a non-leap 29 February, out-of-range months and
 * days, short fields, missing dashes, letters and empty text are refused.
 */
#include "platform/local_date.h"

#include <gtest/gtest.h>

namespace kx::platform {
namespace {

TEST(ParseIsoDateTest, AcceptsCalendarDatesOnly) {
  auto d = ParseIsoDate("2024-02-29");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->year, 2024);
  EXPECT_EQ(d->month, 2);
  EXPECT_EQ(d->day, 29);
  for (const char* bad : {"2023-02-29", "2024-13-01", "2024-00-10", "2024-1-01", "20240101",
                          "2024-01-32", "abcd-ef-gh", ""}) {
    EXPECT_FALSE(ParseIsoDate(bad)) << bad;
  }
}

}  // namespace
}  // namespace kx::platform
