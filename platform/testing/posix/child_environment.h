// What a child started by the test support gets as its environment and
// arguments: this process's environment with a request's changes made, and
// the pointer arrays that exec and posix_spawn take.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kx::testing {

// This process's environment with `changes` made: a value sets a variable,
// nullopt removes it.
std::vector<std::string> ChildEnvironment(
    const std::map<std::string, std::optional<std::string>>& changes);

// Pointers to the texts, then a null pointer. The texts must outlive them.
std::vector<char*> Pointers(std::vector<std::string>& texts);

}  // namespace kx::testing
