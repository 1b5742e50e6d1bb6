/*
 * The Windows side of TestPipe: an anonymous, non-inheritable pipe whose two ends are kept as
 * platform handles, kNoHandle once absent or closed. Write loops in chunks until every byte is
 * taken. ReadByte is true only when exactly one byte arrives. The destructor closes both ends.
 */
#include "platform/testing/pipe.h"

#include "platform/win32/windows_api.h"

#include <algorithm>

#include "platform/win32/unique_handle.h"

namespace kx::testing {

using platform::win32::FromHandle;
using platform::win32::ToHandle;

TestPipe::TestPipe() {
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (::CreatePipe(&readEnd, &writeEnd, nullptr, 0)) {
    read_ = FromHandle(readEnd);
    write_ = FromHandle(writeEnd);
  }
}

TestPipe::~TestPipe() {
  if (read_ != platform::kNoHandle) ::CloseHandle(ToHandle(read_));
  CloseWriteEnd();
}

bool TestPipe::Write(const std::string& text) {
  if (write_ == platform::kNoHandle) return false;
  for (std::size_t done = 0; done < text.size();) {
    DWORD n = 0;
    // 1 << 16 gives 65536 bytes per call. A zero-byte write ends the loop with false rather than
    // spinning.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1 << 16));
    if (!::WriteFile(ToHandle(write_), text.data() + done, chunk, &n, nullptr) || n == 0) {
      return false;
    }
    done += n;
  }
  return true;
}

bool TestPipe::ReadByte(char& byte) {
  DWORD n = 0;
  return read_ != platform::kNoHandle && ::ReadFile(ToHandle(read_), &byte, 1, &n, nullptr) &&
         n == 1;
}

void TestPipe::CloseWriteEnd() {
  if (write_ != platform::kNoHandle) ::CloseHandle(ToHandle(write_));
  // Reset so that the destructor's second call closes nothing.
  write_ = platform::kNoHandle;
}

}  // namespace kx::testing
