// An answer typed at a prompt: one line read from the terminal, or the
// interrupt that came first.
#pragma once

#include <cstddef>
#include <string>

#include "platform/native_handle.h"

namespace kx::cli {

enum class LineRead {
  kLine,         // `line` holds it, without its line end
  kEnd,          // the input ended (Ctrl-D, a closed pipe, a read error) before a line
  kInterrupted,  // `interrupts` was signalled first; what was typed so far is dropped
};

// The longest answer kept; the rest of a longer line is read and dropped.
inline constexpr std::size_t kMaxAnswerLength = 1024;

// Reads one line from `input` a byte at a time, so that the input after it
// stays unread for the next prompt. A CR before the LF (a terminal in raw
// mode) is not part of the line; a last line without a line end counts as
// a line. While it waits it watches `interrupts` too (an
// InterruptWatch::waitable(); kNoHandle: nothing to watch); it never takes
// from that one.
LineRead ReadAnswerLine(platform::NativeHandle input, platform::NativeHandle interrupts,
                        std::string& line);

}  // namespace kx::cli
