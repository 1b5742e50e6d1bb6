#include "platform/bounded_string.h"

#include <gtest/gtest.h>

namespace kx::platform {
namespace {

// A field read to its first NUL, or whole when it has none; the byte after
// the field is never looked at (it is not even a NUL here).
TEST(BoundedStringTest, StopsAtTheFirstNulOrTheFieldsEnd) {
  const char field[6] = {'V', '0', '1', '\0', 'x', '!'};
  EXPECT_EQ(BoundedLength(field, 6), 3u);
  EXPECT_EQ(BoundedLength(field, 2), 2u);
  EXPECT_EQ(BoundedLength(field, 0), 0u);
  EXPECT_EQ(BoundedText(field + 4, 2), "x!");
  EXPECT_EQ(BoundedText(field, 6), "V01");
}

}  // namespace
}  // namespace kx::platform
