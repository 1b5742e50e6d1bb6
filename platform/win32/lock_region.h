// The byte range that our lock files are locked on.
#pragma once

#include "platform/win32/windows_api.h"

namespace kx::platform::win32 {

// LockFileEx locks keep other handles from reading the bytes they cover, so
// the lock sits on one byte far past anything a lock file holds: the holder's
// process id at the start stays readable for the message of a refused process.
inline OVERLAPPED LockRegion() {
  OVERLAPPED region{};
  region.Offset = 0;
  region.OffsetHigh = 0x40000000;  // at 2^62 bytes
  return region;
}

// Locks the region for `handle`; `wait` false: fails at once (ERROR_LOCK_VIOLATION)
// while another handle holds it.
inline bool LockFileRegion(HANDLE handle, bool wait) {
  OVERLAPPED region = LockRegion();
  const DWORD flags = LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  return ::LockFileEx(handle, flags, 0, 1, 0, &region) != 0;
}

}  // namespace kx::platform::win32
