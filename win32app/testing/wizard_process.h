// Test support: DERadori.exe started as its own process, as a user starts
// it, in a working folder, with variables of its environment set.
#pragma once

#include "win32app/win32_api.h"

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/wait_until.h"

namespace kx::win32app::testing {

// A path of the build (a POSIX path when built on Linux for Wine) as a
// Windows program takes it: under Wine, "/x/y" is "Z:\x\y".
std::wstring WindowsPath(const std::string& path);

class WizardProcess {
 public:
  using Variables = std::vector<std::pair<std::string, std::string>>;

  // Starts `program` with `arguments` (appended to its quoted name) in
  // `folder`, with this process's environment plus `variables`.
  WizardProcess(const std::string& program, const std::string& folder, const Variables& variables,
                const std::string& arguments = "");
  // Ends a process that is still running (a test that failed half way).
  ~WizardProcess();
  WizardProcess(const WizardProcess&) = delete;
  WizardProcess& operator=(const WizardProcess&) = delete;

  bool Started() const { return process_ != nullptr; }
  DWORD id() const { return id_; }
  // The exit code once the process has ended; nullopt when it still runs
  // after `guard`.
  std::optional<DWORD> WaitForExit(std::chrono::milliseconds guard = kx::testing::kHangGuard);

 private:
  HANDLE process_ = nullptr;
  DWORD id_ = 0;
};

}  // namespace kx::win32app::testing
