/*
 * Owns an anonymous pipe made close-on-exec. Write loops until all of the text is written,
 * ReadByte reads one byte and blocks until one comes, and CloseWriteEnd lets the reader see end of
 * file.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/testing/pipe.h"

namespace kx::testing {

TestPipe::TestPipe() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) == 0) {
    read_ = ends[0];
    write_ = ends[1];
  }
}

TestPipe::~TestPipe() {
  if (read_ != platform::kNoHandle) ::close(static_cast<int>(read_));
  CloseWriteEnd();
}

bool TestPipe::Write(const std::string& text) {
  if (write_ == platform::kNoHandle) return false;
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(static_cast<int>(write_), text.data() + done, text.size() - done);
    // A write cut short by a signal is retried; any other error, or a write of zero bytes, gives
    // false.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool TestPipe::ReadByte(char& byte) {
  // The pipe blocks, so this waits for a byte; at end of file or on an error it gives false.
  return read_ != platform::kNoHandle && ::read(static_cast<int>(read_), &byte, 1) == 1;
}

void TestPipe::CloseWriteEnd() {
  if (write_ != platform::kNoHandle) ::close(static_cast<int>(write_));
  // Setting kNoHandle again makes a second call a no-op, as when the destructor follows an
  // explicit close.
  write_ = platform::kNoHandle;
}

}  // namespace kx::testing
