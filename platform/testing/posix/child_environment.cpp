/*
 * Builds what a spawned child gets as its environment and arguments: ChildEnvironment copies this
 * process's environ, drops each entry whose name is in the changes, then appends the values that
 * are set; Pointers turns such strings into a null-terminated char* array.
 */
#include "platform/testing/posix/child_environment.h"

extern char** environ;

namespace kx::testing {

std::vector<std::string> ChildEnvironment(
    const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // The name is the text before the first '='. Any name in changes is dropped here, whether it
    // is set again below or removed.
    if (changes.count(text.substr(0, text.find('='))) == 0) entries.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (value) entries.push_back(name + "=" + *value);
  }
  return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace kx::testing
