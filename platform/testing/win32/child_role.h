// Test support (Windows, which has no fork): this test program started again
// as a child that plays one role, such as a writer that is killed halfway.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/process.h"

namespace kx::testing {

// Registers `body` as the role `name`. A child started by RoleChild::Start
// runs it before any test and ends with its result. Define one at namespace
// scope of the test file, which both the parent and the child run.
class ChildRole {
 public:
  ChildRole(const char* name, std::function<int()> body);
};

// A child of this test program in a role, in this process's working folder.
class RoleChild {
 public:
  // Starts the child with `environment` added to this process's; null when
  // it could not be started.
  static std::unique_ptr<RoleChild> Start(
      const std::string& role, const std::map<std::string, std::string>& environment = {});
  ~RoleChild();  // a child still running is killed
  RoleChild(const RoleChild&) = delete;
  RoleChild& operator=(const RoleChild&) = delete;

  platform::ProcessId pid() const { return pid_; }
  // Ends the child at once, as a crash or a power cut would.
  void Kill();
  // Its exit code once it has ended; nullopt when it still runs after
  // `guard` (a hang: it is killed then).
  std::optional<int> Wait(std::chrono::seconds guard = std::chrono::seconds(60));

 private:
  RoleChild(void* process, platform::ProcessId pid) : process_(process), pid_(pid) {}
  void* process_;
  platform::ProcessId pid_;
};

}  // namespace kx::testing
