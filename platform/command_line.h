// The program's command line.
#pragma once

#include <string>
#include <vector>

namespace kx::platform {

// The arguments the program was started with, without its own name, as
// UTF-8 texts. POSIX: `argv` as it stands (the bytes the caller passed).
// Windows: the command line as the system keeps it, in UTF-16, split as the
// C runtime splits it (CommandLineToArgvW): `argv` holds it in the legacy
// code page, where a file name's characters outside that page are lost.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace kx::platform
