/*
 * Reads one answer byte by byte through the console layer, ending at LF, at the input's end, or at
 * an interrupt, which drops what was typed.
 */
#include "cli/terminal_input.h"

#include "platform/console.h"

namespace kx::cli {

LineRead ReadAnswerLine(platform::NativeHandle input, platform::NativeHandle interrupts,
                        std::string& line) {
  line.clear();
  bool any = false;
  for (;;) {
    char c = 0;
    switch (platform::ReadInputByte(input, interrupts, c)) {
      case platform::InputRead::kByte:
        break;
      case platform::InputRead::kInterrupted:
        line.clear();
        return LineRead::kInterrupted;
      case platform::InputRead::kEnd:
        // Bytes read before the end still count as a line, so "no line end" is returned as kLine.
        return any ? LineRead::kLine : LineRead::kEnd;
    }
    any = true;
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return LineRead::kLine;
    }
    // Past the limit bytes are still read and dropped, so a 3000-character line keeps 1024 and
    // leaves the next line whole.
    if (line.size() < kMaxAnswerLength) line += c;
  }
}

}  // namespace kx::cli
