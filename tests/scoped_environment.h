// Test fixture: an environment variable set or cleared for a scope.
#pragma once

#include <optional>
#include <string>

#include "platform/environment.h"

namespace kx::testing {

// Sets or clears `name` for the object's life; the value from before comes
// back after it.
class ScopedEnvironmentVariable {
 public:
  ScopedEnvironmentVariable(std::string name, const std::optional<std::string>& value)
      : name_(std::move(name)), outer_(platform::EnvironmentVariable(name_)) {
    Set(value);
  }
  ~ScopedEnvironmentVariable() { Set(outer_); }
  ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
  ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

  void Set(const std::optional<std::string>& value) {
    platform::SetEnvironmentVariable(name_, value);
  }

 private:
  std::string name_;
  std::optional<std::string> outer_;
};

}  // namespace kx::testing
