/*
 * Starts the wizard as a child process with CreateProcessW, giving it a UTF-16 environment block
 * and paths translated to Wine's Z: drive. The object keeps the process handle and id, and hands
 * back the exit code on request. When destroyed, it terminates the process if it is still running.
 */
#include "win32app/testing/wizard_process.h"

#include <algorithm>

#include "platform/win32/utf16.h"

namespace kx::win32app::testing {
namespace {

// The environment block: this process's variables, those named in
// `variables` replaced, then `variables`.
std::wstring EnvironmentBlock(const WizardProcess::Variables& variables) {
  std::wstring block;
  const auto named = [&](std::wstring_view entry) {
    // Searching from index 1 skips a leading '=', so hidden entries such as "=C:=C:\x" get the
    // name "=C:" rather than an empty one.
    const std::size_t equals = entry.find(L'=', 1);
    const std::wstring_view name = entry.substr(0, equals);
    return std::any_of(variables.begin(), variables.end(), [&](const auto& variable) {
      const std::wstring wanted = platform::Utf8ToUtf16(variable.first);
      // Names are compared without regard to case, as Windows treats them, so "path" in variables
      // replaces the inherited "Path".
      return lstrcmpiW(std::wstring(name).c_str(), wanted.c_str()) == 0;
    });
  };
  if (wchar_t* current = GetEnvironmentStringsW()) {
    // The block is a run of NUL-terminated entries ended by an empty one; each step moves past one
    // entry and its NUL.
    for (const wchar_t* entry = current; *entry != L'\0'; entry += wcslen(entry) + 1) {
      if (!named(entry)) block.append(entry).push_back(L'\0');
    }
    FreeEnvironmentStringsW(current);
  }
  for (const auto& [name, value] : variables) {
    block.append(platform::Utf8ToUtf16(name + "=" + value)).push_back(L'\0');
  }
  // This extra NUL is the empty entry that ends the block.
  block.push_back(L'\0');
  return block;
}

}  // namespace

std::wstring WindowsPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return platform::Utf8ToUtf16(path);
  // For example, "/tmp/a" becomes "Z:/tmp/a" and then "Z:\tmp\a".
  std::wstring windows = L"Z:" + platform::Utf8ToUtf16(path);
  std::replace(windows.begin(), windows.end(), L'/', L'\\');
  return windows;
}

WizardProcess::WizardProcess(const std::string& program, const std::string& folder,
                             const Variables& variables, const std::string& arguments) {
  const std::wstring path = WindowsPath(program);
  std::wstring commandLine = L"\"" + path + L"\"";
  if (!arguments.empty()) commandLine += L" " + platform::Utf8ToUtf16(arguments);
  std::wstring environment = EnvironmentBlock(variables);
  const std::wstring directory = WindowsPath(folder);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // The block is UTF-16, so CREATE_UNICODE_ENVIRONMENT is needed. The command line goes in through
  // data() because CreateProcessW may write into it.
  if (CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                     CREATE_UNICODE_ENVIRONMENT, environment.data(), directory.c_str(), &startup,
                     &started)) {
    // If CreateProcessW fails, process_ stays null, so Started reports false and the destructor
    // does nothing.
    CloseHandle(started.hThread);
    process_ = started.hProcess;
    id_ = started.dwProcessId;
  }
}

WizardProcess::~WizardProcess() {
  if (process_ == nullptr) return;
  if (WaitForSingleObject(process_, 0) == WAIT_TIMEOUT) {
    TerminateProcess(process_, 99);
    WaitForSingleObject(process_, 30000);
  }
  CloseHandle(process_);
}

std::optional<DWORD> WizardProcess::WaitForExit(std::chrono::milliseconds guard) {
  if (process_ == nullptr) return std::nullopt;
  if (WaitForSingleObject(process_, static_cast<DWORD>(guard.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD code = 0;
  GetExitCodeProcess(process_, &code);
  return code;
}

}  // namespace kx::win32app::testing
