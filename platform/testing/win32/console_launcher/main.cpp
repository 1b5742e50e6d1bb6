// kx_console_launcher: runs one program in the console it is started in,
// with that console's own handles as the program's standard input and
// output. TerminalSession starts it in a pseudo console: Wine hands a
// program started there the standard handles of the process that started
// it, not the console's, so the console is opened here, inside it.
//
//   kx_console_launcher PID-PIPE ERROR-FILE COMMAND-LINE
//
// The typed input is not echoed, as on a terminal in raw mode.
//
// PID-PIPE: an inherited pipe handle (its number), which gets the program's
// process id (a DWORD; 0 when it could not be started). ERROR-FILE: made
// anew for the program's standard error. COMMAND-LINE: the program and its
// arguments, quoted as one command line. The exit code is the program's
// (250: bad use, 251: the program could not be started).
#include <windows.h>

#include <shellapi.h>

#include <cwchar>
#include <string>

namespace {

// Ctrl-C typed in the console reaches every process in it: it is the
// program's to act on; the launcher waits on. (A handler, not the ignore
// flag, which the program would inherit.)
BOOL WINAPI KeepWaiting(DWORD) { return TRUE; }

void Tell(HANDLE pipe, DWORD pid) {
  DWORD written = 0;
  ::WriteFile(pipe, &pid, sizeof pid, &written, nullptr);
  ::CloseHandle(pipe);
}

}  // namespace

int main() {
  ::SetConsoleCtrlHandler(KeepWaiting, TRUE);
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (words == nullptr || count != 4) return 250;
  const HANDLE pidPipe =
      reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::wcstoull(words[1], nullptr, 10)));
  ::SetHandleInformation(pidPipe, HANDLE_FLAG_INHERIT, 0);  // the program must not hold it open

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const HANDLE input = ::CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, shareAll, &inherit,
                                     OPEN_EXISTING, 0, nullptr);
  const HANDLE output = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, shareAll, &inherit,
                                      OPEN_EXISTING, 0, nullptr);
  const HANDLE error = ::CreateFileW(words[2], GENERIC_WRITE, shareAll, &inherit, CREATE_ALWAYS,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
  // As a terminal in raw mode: what is typed is not shown again (the
  // console still hands it over a line at a time).
  DWORD mode = 0;
  if (::GetConsoleMode(input, &mode)) ::SetConsoleMode(input, mode & ~ENABLE_ECHO_INPUT);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error;
  std::wstring line = words[3];
  PROCESS_INFORMATION started{};
  if (input == INVALID_HANDLE_VALUE || output == INVALID_HANDLE_VALUE ||
      error == INVALID_HANDLE_VALUE ||
      !::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &started)) {
    Tell(pidPipe, 0);
    return 251;
  }
  Tell(pidPipe, started.dwProcessId);
  ::WaitForSingleObject(started.hProcess, INFINITE);
  DWORD code = 251;
  ::GetExitCodeProcess(started.hProcess, &code);
  return static_cast<int>(code);
}
