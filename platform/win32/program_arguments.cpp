#include "platform/program_arguments.h"

#include <windows.h>

#include <shellapi.h>

#include "platform/win32/utf16.h"

namespace kx::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (words == nullptr) {  // out of memory: what the C runtime made of it
    return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
  }
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Utf16ToUtf8(words[i]));
  ::LocalFree(words);
  return arguments;
}

}  // namespace kx::platform
