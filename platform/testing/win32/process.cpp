#include "platform/testing/process.h"

#include "platform/win32/windows_api.h"

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <mutex>
#include <stdexcept>

#include "platform/system_error.h"
#include "platform/win32/access_control.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/utf16.h"

namespace kx::testing {
namespace {

using platform::win32::UniqueHandle;

// One argument as the C runtime's parser (CommandLineToArgvW) reads it back:
// quoted when it holds a blank or a quote or is empty; backslashes doubled
// only where a quote follows them.
void AppendArgument(std::wstring& line, const std::wstring& argument) {
  if (!line.empty()) line += L' ';
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += argument;
    return;
  }
  line += L'"';
  for (std::size_t i = 0;; ++i) {
    std::size_t backslashes = 0;
    while (i < argument.size() && argument[i] == L'\\') {
      ++i;
      ++backslashes;
    }
    if (i == argument.size()) {
      line.append(backslashes * 2, L'\\');
      break;
    }
    if (argument[i] == L'"') {
      line.append(backslashes * 2 + 1, L'\\');
    } else {
      line.append(backslashes, L'\\');
    }
    line += argument[i];
  }
  line += L'"';
}

std::wstring Upper(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towupper(c));
  return text;
}

// This process's environment with `changes` made, as CreateProcessW takes it:
// "name=value" entries, each ended by a NUL, then one more NUL. Names
// compare without regard to case, as Windows compares them.
std::wstring ChildEnvironment(const std::map<std::string, std::optional<std::string>>& changes) {
  std::vector<std::wstring> entries;
  if (wchar_t* block = ::GetEnvironmentStringsW()) {
    for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      entries.emplace_back(entry);
    }
    ::FreeEnvironmentStringsW(block);
  }
  for (const auto& [name, value] : changes) {
    const std::wstring key = Upper(platform::Utf8ToUtf16(name));
    std::erase_if(entries, [&](const std::wstring& entry) {
      // "=C:=C:\dir" entries start with '=': their name runs to the second '='.
      const std::size_t equals = entry.find(L'=', 1);
      return Upper(entry.substr(0, equals)) == key;
    });
    if (value) entries.push_back(platform::Utf8ToUtf16(name + "=" + *value));
  }
  std::sort(entries.begin(), entries.end(),
            [](const std::wstring& a, const std::wstring& b) { return Upper(a) < Upper(b); });
  std::wstring block;
  for (const std::wstring& entry : entries) {
    block += entry;
    block += L'\0';
  }
  block += L'\0';
  return block;
}

// A file for one of the child's standard streams, inheritable, removed when
// the last handle to it closes. Files, not pipes: a child that writes much
// never waits for the test to read.
UniqueHandle StreamFile() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (::GetTempPathW(MAX_PATH + 1, folder) == 0 ||
      ::GetTempFileNameW(folder, L"kxo", 0, name) == 0) {
    return UniqueHandle();
  }
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return UniqueHandle(::CreateFileW(
      name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

UniqueHandle NullDevice() {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return UniqueHandle(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherit, OPEN_EXISTING, 0, nullptr));
}

bool WriteAll(HANDLE file, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    DWORD n = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1 << 20));
    if (!::WriteFile(file, text.data() + done, chunk, &n, nullptr) || n == 0) return false;
    done += n;
  }
  return true;
}

bool Rewind(HANDLE file) {
  LARGE_INTEGER start{};
  return ::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != 0;
}

std::string ReadAll(HANDLE file) {
  std::string text;
  if (!Rewind(file)) return text;
  char chunk[65536];
  DWORD n = 0;
  while (::ReadFile(file, chunk, sizeof chunk, &n, nullptr) && n > 0) text.append(chunk, n);
  return text;
}

// Handles become inheritable and a child is made under this lock only, so
// that no child of another thread inherits this one's stream files.
std::mutex g_spawning;

ProcessOutcome Run(std::wstring commandLine, const ProcessRequest& request) {
  ProcessOutcome outcome;
  std::unique_lock spawning(g_spawning);
  UniqueHandle out = StreamFile();
  UniqueHandle err = StreamFile();
  UniqueHandle in = request.input ? StreamFile() : NullDevice();
  if (!out.valid() || !err.valid() || !in.valid()) {
    outcome.whyNot = "no files for the standard streams: " +
                     platform::SystemErrorText(platform::LastSystemError());
    return outcome;
  }
  if (request.input && (!WriteAll(in.get(), *request.input) || !Rewind(in.get()))) {
    outcome.whyNot = "the standard input could not be written";
    return outcome;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in.get();
  startup.hStdOutput = out.get();
  startup.hStdError = err.get();
  std::wstring environment = ChildEnvironment(request.environment);
  const std::wstring folder = platform::Utf8ToUtf16(request.folder);
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                        folder.empty() ? nullptr : folder.c_str(), &startup, &started)) {
    outcome.whyNot = platform::SystemErrorText(platform::LastSystemError());
    return outcome;
  }
  // Inherited by this child only: no later child of another thread gets them.
  for (HANDLE stream : {in.get(), out.get(), err.get()}) {
    ::SetHandleInformation(stream, HANDLE_FLAG_INHERIT, 0);
  }
  spawning.unlock();
  UniqueHandle process(started.hProcess);
  UniqueHandle thread(started.hThread);
  outcome.started = true;
  if (::WaitForSingleObject(process.get(), request.guardSeconds * 1000) == WAIT_TIMEOUT) {
    outcome.timedOut = true;
    ::TerminateProcess(process.get(), 1);
    ::WaitForSingleObject(process.get(), INFINITE);
  }
  DWORD code = 0;
  if (::GetExitCodeProcess(process.get(), &code)) outcome.status = static_cast<int>(code);
  outcome.out = ReadAll(out.get());
  outcome.err = ReadAll(err.get());
  return outcome;
}

}  // namespace

ProcessOutcome RunProcess(const ProcessRequest& request) {
  if (request.command.empty()) {
    ProcessOutcome outcome;
    outcome.whyNot = "no program to run";
    return outcome;
  }
  std::wstring line;
  for (const std::string& argument : request.command) {
    AppendArgument(line, platform::Utf8ToUtf16(argument));
  }
  return Run(std::move(line), request);
}

ProcessOutcome RunShellCommand(const std::string& command) {
  // cmd takes the rest of its line as it stands; /s: only the outer quotes go.
  ProcessRequest request;
  request.command = {"cmd.exe"};
  return Run(L"cmd.exe /d /s /c \"" + platform::Utf8ToUtf16(command) + L"\"", request);
}

std::string MakeTemporaryFolder(const std::string& prefix) {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0) throw std::runtime_error("no temporary folder");
  std::string base = platform::Utf16ToUtf8(std::wstring_view(folder, length));
  if (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
  static std::atomic<unsigned> made{0};
  platform::win32::PrivateSecurity onlyMe(platform::win32::Trust::kRunningUser, true, false);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = base + "\\" + prefix + std::to_string(::GetCurrentProcessId()) + "-" +
                             std::to_string(++made) + "-" + std::to_string(::GetTickCount());
    if (::CreateDirectoryW(platform::Utf8ToUtf16(path).c_str(), onlyMe.attributes())) return path;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot make a temporary folder under " + base);
}

}  // namespace kx::testing
