// An interrupt at a prompt, with a pipe standing in for the interrupt
// watch's own (a pipe is what it is on POSIX systems).
#include <gtest/gtest.h>

#include "cli/terminal_input.h"
#include "platform/testing/pipe.h"

namespace kx::cli {
namespace {

// An interrupt waiting ends the read at once, whatever was typed so far,
// and the interrupt's bytes are left where they are.
TEST(ReadAnswerLineTest, AnInterruptEndsTheReadAndStaysToBeTaken) {
  for (const std::string typed : {"", "y", "y\n"}) {
    testing::TestPipe input, interrupts;
    ASSERT_TRUE(input.Write(typed));
    ASSERT_TRUE(interrupts.Write("!"));
    std::string line;
    // With a whole line waiting too, the interrupt still wins: the user
    // pressed it after typing.
    EXPECT_EQ(ReadAnswerLine(input.readEnd(), interrupts.readEnd(), line), LineRead::kInterrupted)
        << typed;
    EXPECT_EQ(line, "") << typed;
    char byte = 0;
    EXPECT_TRUE(interrupts.ReadByte(byte)) << typed;
  }
  // Without an interrupt the watched pipe does not disturb the read.
  testing::TestPipe input, interrupts;
  ASSERT_TRUE(input.Write("n\n"));
  std::string line;
  EXPECT_EQ(ReadAnswerLine(input.readEnd(), interrupts.readEnd(), line), LineRead::kLine);
  EXPECT_EQ(line, "n");
}

}  // namespace
}  // namespace kx::cli
