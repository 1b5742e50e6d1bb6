// The system's own handle of an open file, folder, pipe or library, kept
// opaque so that no caller sees a file descriptor or a HANDLE.
#pragma once

#include <cstdint>

namespace kx::platform {

// A file descriptor on POSIX systems, a HANDLE on Windows; kNoHandle when
// nothing is open. Only the platform's own files look inside one.
using NativeHandle = std::intptr_t;
inline constexpr NativeHandle kNoHandle = -1;

}  // namespace kx::platform
