/*
 * Lets a test program start itself again as a child that plays a named role. Each ChildRole adds
 * its body to one shared map, and the first one also adds a gtest environment. In a child, that
 * environment's SetUp runs the role named by KX_TEST_ROLE and ends the process with the role's
 * result. RoleChild::Start sets that variable and starts this executable filtered to the current
 * test. It keeps the process handle for Kill and Wait.
 */
#include "platform/testing/win32/child_role.h"

#include "platform/win32/windows_api.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/environment.h"
#include "platform/executable_name.h"
#include "platform/win32/utf16.h"

namespace kx::testing {
namespace {

constexpr const char* kRoleVariable = "KX_TEST_ROLE";

// The map is a function-local static, so ChildRole objects at namespace scope in any file can
// register before main, whatever order the files initialize in.
std::map<std::string, std::function<int()>>& Roles() {
  static std::map<std::string, std::function<int()>> roles;
  return roles;
}

// Runs before the first test: a child plays its role and ends there.
class RolePlayer : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::optional<std::string> role = platform::EnvironmentVariable(kRoleVariable);
    if (!role) return;
    const auto found = Roles().find(*role);
    // A role that is not registered ends the child with 250.
    const int code = found != Roles().end() ? found->second() : 250;
    // The role's output is flushed first, because ExitProcess ends the child here and no test runs
    // in it.
    std::fflush(nullptr);
    ::ExitProcess(static_cast<UINT>(code));
  }
};

}  // namespace

ChildRole::ChildRole(const char* name, std::function<int()> body) {
  // The environment is added once, with the first role, and gtest owns it from then on.
  if (Roles().empty()) ::testing::AddGlobalTestEnvironment(new RolePlayer);
  Roles()[name] = std::move(body);
}

std::unique_ptr<RoleChild> RoleChild::Start(const std::string& role,
                                            const std::map<std::string, std::string>& environment) {
  const std::optional<std::string> program = platform::ExecutablePath();
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!program || test == nullptr) return nullptr;
  // The child runs the current test only: its environments are set up (and
  // the role played) only when some test is to run.
  std::wstring line =
      L"\"" + platform::Utf8ToUtf16(*program) + L"\" --gtest_filter=" +
      platform::Utf8ToUtf16(std::string(test->test_suite_name()) + "." + test->name());
  // The child inherits this process's environment, with the role and the
  // variables given; they are set here only while it starts.
  std::map<std::string, std::optional<std::string>> saved;
  std::map<std::string, std::string> added = environment;
  added[kRoleVariable] = role;
  for (const auto& [name, value] : added) {
    saved[name] = platform::EnvironmentVariable(name);
    platform::SetEnvironmentVariable(name, value);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // No handles are inherited and no environment block is given, so the child takes the environment
  // as it was just set.
  const BOOL ok = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                                   nullptr, nullptr, &startup, &started);
  // The saved values go back whether or not the start succeeded.
  for (const auto& [name, value] : saved) platform::SetEnvironmentVariable(name, value);
  if (!ok) return nullptr;
  ::CloseHandle(started.hThread);
  return std::unique_ptr<RoleChild>(new RoleChild(started.hProcess, started.dwProcessId));
}

RoleChild::~RoleChild() {
  Kill();
  ::CloseHandle(static_cast<HANDLE>(process_));
}

void RoleChild::Kill() {
  // A wait of zero tells whether the child still runs. Only then is it terminated and waited for,
  // so on return it has surely ended.
  if (::WaitForSingleObject(static_cast<HANDLE>(process_), 0) == WAIT_TIMEOUT) {
    ::TerminateProcess(static_cast<HANDLE>(process_), 137);
    ::WaitForSingleObject(static_cast<HANDLE>(process_), INFINITE);
  }
}

std::optional<int> RoleChild::Wait(std::chrono::seconds guard) {
  // Seconds become milliseconds: 60 s gives 60000.
  const DWORD limit = static_cast<DWORD>(guard.count() * 1000);
  if (::WaitForSingleObject(static_cast<HANDLE>(process_), limit) != WAIT_OBJECT_0) {
    Kill();
    return std::nullopt;
  }
  DWORD code = 0;
  ::GetExitCodeProcess(static_cast<HANDLE>(process_), &code);
  return static_cast<int>(code);
}

}  // namespace kx::testing
