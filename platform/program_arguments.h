// The program's command-line arguments as UTF-8 text.
#pragma once

#include <string>
#include <vector>

namespace kx::platform {

// The arguments after the program's name, in UTF-8. POSIX: `argv` as it
// stands (the bytes the caller passed). Windows: the process's wide command
// line (GetCommandLineW) split as the C runtime splits it and converted, so
// that a file name in any script survives the system's code page; `argv` is
// not used there.
std::vector<std::string> ProgramArguments(int argc, char** argv);

}  // namespace kx::platform
