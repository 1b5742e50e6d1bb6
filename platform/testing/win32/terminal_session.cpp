// The pseudo console needs Windows 10 1809's declarations.
#undef _WIN32_WINNT
#define _WIN32_WINNT 0x0A00
#undef NTDDI_VERSION
#define NTDDI_VERSION 0x0A000006

#include "platform/testing/terminal_session.h"

#include "platform/win32/windows_api.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/environment.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/utf16.h"

namespace kx::testing {
namespace {

using platform::win32::UniqueHandle;

// Wide enough that no line the tools write is wrapped.
constexpr COORD kConsoleSize = {4000, 50};

// One argument as CommandLineToArgvW reads it back.
void AppendArgument(std::wstring& line, const std::wstring& argument) {
  // Arguments are joined by single blanks. One that is not empty and holds no blank, tab, newline,
  // vertical tab or quote goes in bare; any other is quoted below.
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
    line.append(argument[i] == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    line += argument[i];
  }
  line += L'"';
}

// The console's own control sequences taken out of what it shows: CSI
// (ESC [ ... final byte), OSC (ESC ] ... BEL or ESC \) and two-byte escapes.
// The console moves the cursor over blanks instead of writing them (CSI n
// C): those become the blanks again.
class SequenceFilter {
 public:
  // state_ and parameters_ outlast each call, so a sequence split across two reads is still taken
  // out whole.
  void Add(const char* bytes, std::size_t size, std::string& out) {
    for (std::size_t i = 0; i < size; ++i) {
      const char c = bytes[i];
      switch (state_) {
        case State::kText:
          if (c == '\x1b') {
            state_ = State::kEscape;
          } else {
            out += c;
          }
          break;
        case State::kEscape:
          // '[' starts a CSI and ']' starts an OSC. Any other byte is the second byte of a
          // two-byte escape and is dropped, including the '\' that ends an OSC.
          state_ = c == '[' ? State::kCsi : c == ']' ? State::kOsc : State::kText;
          parameters_.clear();
          break;
        case State::kCsi:
          // Bytes 0x40 to 0x7E end a CSI. Everything before that byte is gathered as its
          // parameters.
          if (c >= '\x40' && c <= '\x7e') {
            if (c == 'C') {
              // With no parameter the move is one column. "ESC[5C" gives five blanks, and a
              // parameter that reads as zero or below gives one.
              const int count = parameters_.empty() ? 1 : std::atoi(parameters_.c_str());
              out.append(static_cast<std::size_t>(count > 0 ? count : 1), ' ');
            }
            state_ = State::kText;
          } else {
            parameters_ += c;
          }
          break;
        case State::kOsc:
          if (c == '\x07') state_ = State::kText;
          // Going back to kEscape lets the '\' that follows be dropped there as a two-byte escape.
          if (c == '\x1b') state_ = State::kEscape;  // ESC \ ends it
          break;
      }
    }
  }

 private:
  enum class State { kText, kEscape, kCsi, kOsc };
  State state_ = State::kText;
  std::string parameters_;
};

}  // namespace

// Holds the console and the session's pipe ends. The filter lives here so that its state carries
// over from one Drain to the next.
struct TerminalSession::Terminal {
  HPCON console = nullptr;
  UniqueHandle typing;   // what the test types: the console's input
  UniqueHandle showing;  // what the console shows
  // The launcher's process handle. Ended polls it, and the destructor stops it if it is still
  // running.
  UniqueHandle launcher;
  SequenceFilter filter;
};

bool TerminalSession::Supported() { return true; }

// Makes two anonymous pipes. The console gets the input's read end and the output's write end, and
// the session keeps the other two. If any step fails, console stays null, and Start then refuses.
TerminalSession::TerminalSession() : terminal_(std::make_unique<Terminal>()) {
  HANDLE inputRead = nullptr, inputWrite = nullptr, outputRead = nullptr, outputWrite = nullptr;
  if (!::CreatePipe(&inputRead, &inputWrite, nullptr, 0)) return;
  if (!::CreatePipe(&outputRead, &outputWrite, nullptr, 0)) {
    ::CloseHandle(inputRead);
    ::CloseHandle(inputWrite);
    return;
  }
  terminal_->typing = UniqueHandle(inputWrite);
  terminal_->showing = UniqueHandle(outputRead);
  // The console keeps its own copies of its ends.
  if (FAILED(::CreatePseudoConsole(kConsoleSize, inputRead, outputWrite, 0, &terminal_->console))) {
    // A null console is what Start and the destructor test for.
    terminal_->console = nullptr;
  }
  ::CloseHandle(inputRead);
  ::CloseHandle(outputWrite);
}

// While the launcher still runs, the program whose pid the launcher reported is stopped first,
// then the launcher. The wait makes sure the launcher is gone before the console is closed.
TerminalSession::~TerminalSession() {
  if (terminal_->launcher.valid() && !Ended()) {
    if (pid_ > 0) {
      UniqueHandle program(::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid_)));
      if (program.valid()) ::TerminateProcess(program.get(), 137);
    }
    ::TerminateProcess(terminal_->launcher.get(), 137);
    ::WaitForSingleObject(terminal_->launcher.get(), INFINITE);
  }
  // Unread output could hold the console's closing up: the reading end goes first.
  terminal_->showing.Close();
  if (terminal_->console != nullptr) ::ClosePseudoConsole(terminal_->console);
}

// Only one start per session: once pid_ is set, Start returns false. The launcher's command line
// holds the launcher's path, the pid pipe's write handle as a number, errorFile, and then the
// program's whole command line quoted again as one argument.
bool TerminalSession::Start(const ProcessRequest& request, const std::string& errorFile) {
  if (terminal_->console == nullptr || request.command.empty() || pid_ > 0) return false;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE pidRead = nullptr, pidWrite = nullptr;
  // The pipe is made inheritable, then its read end is made non-inheritable, so only the write end
  // passes to the launcher.
  if (!::CreatePipe(&pidRead, &pidWrite, &inherit, 0)) return false;
  UniqueHandle pids(pidRead);
  ::SetHandleInformation(pidRead, HANDLE_FLAG_INHERIT, 0);

  std::wstring program;
  for (const std::string& word : request.command) {
    AppendArgument(program, platform::Utf8ToUtf16(word));
  }
  std::wstring line;
  AppendArgument(line, platform::Utf8ToUtf16(KX_CONSOLE_LAUNCHER));
  // An inherited handle keeps its value in the child, so the decimal number names the same pipe
  // end there.
  AppendArgument(line, std::to_wstring(reinterpret_cast<std::uintptr_t>(pidWrite)));
  AppendArgument(line, platform::Utf8ToUtf16(errorFile));
  AppendArgument(line, program);

  // A call with no list only reports the size that the list needs.
  SIZE_T size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::vector<unsigned char> attributes(size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributes.data());
  // This attribute attaches the new process to the pseudo console instead of this process's
  // console.
  if (!::InitializeProcThreadAttributeList(list, 1, 0, &size) ||
      !::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE, terminal_->console,
                                   sizeof terminal_->console, nullptr, nullptr)) {
    ::CloseHandle(pidWrite);
    return false;
  }
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.lpAttributeList = list;

  // The launcher, and the program after it, get this process's environment
  // with the request's changes, made here only while it starts.
  std::map<std::string, std::optional<std::string>> saved;
  // saved keeps each name's earlier value, and the loop after CreateProcessW puts those values
  // back.
  for (const auto& [name, value] : request.environment) {
    saved[name] = platform::EnvironmentVariable(name);
    platform::SetEnvironmentVariable(name, value);
  }
  const std::wstring folder = platform::Utf8ToUtf16(request.folder);
  PROCESS_INFORMATION started{};
  // Passing TRUE for handle inheritance passes the pid pipe's write end to the child. A null
  // environment gives the child this process's environment, changes included. An empty folder
  // keeps this process's current folder.
  const BOOL ok = ::CreateProcessW(
      nullptr, line.data(), nullptr, nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT, nullptr,
      folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo, &started);
  for (const auto& [name, value] : saved) platform::SetEnvironmentVariable(name, value);
  ::DeleteProcThreadAttributeList(list);
  ::CloseHandle(pidWrite);  // the launcher's copy is the only one now
  if (!ok) return false;
  terminal_->launcher = UniqueHandle(started.hProcess);
  ::CloseHandle(started.hThread);

  DWORD pid = 0;
  DWORD got = 0;
  // This read waits for the launcher's four bytes. Because this process's write end is already
  // closed, a launcher that exits without writing makes the read fail instead of hanging. pid_
  // then stays 0, and the destructor stops only the launcher.
  if (!::ReadFile(pids.get(), &pid, sizeof pid, &got, nullptr) || got != sizeof pid || pid == 0) {
    return false;
  }
  pid_ = pid;
  return true;
}

// Returns false when the pipe is gone or only part of the text was written.
bool TerminalSession::Type(const std::string& text) {
  // Enter is CR at a console's input, as a terminal sends it.
  std::string keys = text;
  for (char& c : keys) {
    if (c == '\n') c = '\r';
  }
  DWORD written = 0;
  return terminal_->typing.valid() &&
         ::WriteFile(terminal_->typing.get(), keys.data(), static_cast<DWORD>(keys.size()),
                     &written, nullptr) &&
         written == keys.size();
}

// Peeks before each read, so it never waits for output. It takes what is there in pieces of up to
// 4096 bytes and passes them through the filter into out.
void TerminalSession::Drain(std::string& out) {
  char buffer[4096];
  for (;;) {
    DWORD available = 0;
    if (!terminal_->showing.valid() ||
        !::PeekNamedPipe(terminal_->showing.get(), nullptr, 0, nullptr, &available, nullptr) ||
        available == 0) {
      return;
    }
    DWORD got = 0;
    if (!::ReadFile(terminal_->showing.get(), buffer, std::min<DWORD>(available, sizeof buffer),
                    &got, nullptr) ||
        got == 0) {
      return;
    }
    terminal_->filter.Add(buffer, got, out);
  }
}

// A zero timeout only polls. Once the launcher has exited, its exit code is kept in status_ and
// returned from then on.
std::optional<int> TerminalSession::Ended() {
  if (!status_ && terminal_->launcher.valid() &&
      ::WaitForSingleObject(terminal_->launcher.get(), 0) == WAIT_OBJECT_0) {
    DWORD code = 0;
    if (::GetExitCodeProcess(terminal_->launcher.get(), &code)) status_ = static_cast<int>(code);
  }
  return status_;
}

}  // namespace kx::testing
