// Test support on POSIX systems: the shared library file that this process
// took a function from, for tests that look at that file itself.
#pragma once

#include <optional>
#include <string>

namespace kx::testing {

// The path of the loaded object (shared library or program) whose code
// holds `address`, as the dynamic loader loaded it; nullopt when the
// address lies in none.
std::optional<std::string> LoadedFileHolding(const void* address);

}  // namespace kx::testing
