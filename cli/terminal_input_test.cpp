// Answers typed at a prompt, read one line at a time.
#include "cli/terminal_input.h"

#include <gtest/gtest.h>

#include "platform/testing/pipe.h"

namespace kx::cli {
namespace {

// Each case is what was typed (then the input ends) and what each of the
// prompts that follow gets: one line each, the rest left for the next.
TEST(ReadAnswerLineTest, OneLineAPromptAndTheRestForTheNext) {
  struct Case {
    std::string typed;
    std::vector<std::pair<LineRead, std::string>> reads;
  };
  const Case cases[] = {
      {"y\n", {{LineRead::kLine, "y"}, {LineRead::kEnd, ""}}},
      {"2\nx\n", {{LineRead::kLine, "2"}, {LineRead::kLine, "x"}, {LineRead::kEnd, ""}}},
      {"\n", {{LineRead::kLine, ""}, {LineRead::kEnd, ""}}},
      {"yes\r\n", {{LineRead::kLine, "yes"}, {LineRead::kEnd, ""}}},  // raw terminal's CR
      {"a\rb\n", {{LineRead::kLine, "a\rb"}}},
      {"no line end", {{LineRead::kLine, "no line end"}, {LineRead::kEnd, ""}}},
      {"", {{LineRead::kEnd, ""}, {LineRead::kEnd, ""}}},
      {std::string(3000, 'x') + "\n1\n",
       {{LineRead::kLine, std::string(kMaxAnswerLength, 'x')}, {LineRead::kLine, "1"}}},
  };
  for (const Case& c : cases) {
    testing::TestPipe input;
    ASSERT_TRUE(input.Write(c.typed));
    input.CloseWriteEnd();
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
      std::string line = "stale";
      EXPECT_EQ(ReadAnswerLine(input.readEnd(), platform::kNoHandle, line), c.reads[i].first)
          << c.typed.substr(0, 20) << " #" << i;
      EXPECT_EQ(line, c.reads[i].second) << c.typed.substr(0, 20) << " #" << i;
    }
  }
}

}  // namespace
}  // namespace kx::cli
