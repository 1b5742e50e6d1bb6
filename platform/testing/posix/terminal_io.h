// The three things a test does with a program on a pseudo-terminal it holds
// the leading side of, shared by the terminal session and the background
// run.
#pragma once

#include <optional>
#include <string>

#include "platform/process.h"

namespace kx::testing {

// Writes `text` to the terminal in one write; false when it did not all go.
bool WriteToTerminal(int leader, const std::string& text);

// Appends what the terminal has ready now to `out`, without waiting.
void DrainTerminal(int leader, std::string& out);

// The program's exit status once it has ended (128 + the signal's number
// when a signal ended it), taken without waiting and kept in `status`.
std::optional<int> EndedStatus(platform::ProcessId pid, std::optional<int>& status);

}  // namespace kx::testing
