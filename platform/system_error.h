// The system's error codes, and their words: errno on POSIX systems,
// GetLastError() on Windows. A failure that carries one says why in the
// system's own terms.
#pragma once

#include <string>

namespace kx::platform {

// The code the last failed system call of this thread left.
int LastSystemError();

// The system's text for `error` ("No such file or directory"), never empty.
std::string SystemErrorText(int error);

// True when `error` says that the user may not do this (EACCES, EPERM;
// ERROR_ACCESS_DENIED), as opposed to anything else that went wrong.
bool IsPermissionError(int error);

// The codes our own code reports as the system would: a name or value the
// call cannot take, and a full disk (a write that took no more bytes).
int InvalidArgumentError();
int DiskFullError();

}  // namespace kx::platform
