/*
 * Provides terminal checks, immediately flushed text output and a one-byte read of standard input
 * for POSIX systems. The read can be broken off by a second, pollable descriptor such as a signal
 * pipe.
 */
#include "platform/console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace kx::platform {

bool IsTerminal(StandardStream stream) {
  switch (stream) {
    case StandardStream::kInput:
      return ::isatty(STDIN_FILENO) == 1;
    case StandardStream::kOutput:
      return ::isatty(STDOUT_FILENO) == 1;
    case StandardStream::kError:
      return ::isatty(STDERR_FILENO) == 1;
  }
  return false;
}

void PrepareConsole() {}  // POSIX terminals take UTF-8 and escape sequences as they are

void WriteText(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  // Flushed so the text shows at once even when the stream is buffered.
  std::fflush(stream);
}

NativeHandle StandardInputHandle() { return STDIN_FILENO; }

// poll waits with no timeout. The interrupt descriptor is checked first, so it wins when both are
// ready. A read of 0 bytes (end of input) or a failed poll gives kEnd.
InputRead ReadInputByte(NativeHandle input, NativeHandle interrupts, char& byte) {
  const int fd = static_cast<int>(input);
  const int interruptFd = static_cast<int>(interrupts);
  for (;;) {
    pollfd watched[2] = {{fd, POLLIN, 0}, {interruptFd, POLLIN, 0}};
    const nfds_t count = interrupts != kNoHandle ? 2 : 1;
    const int ready = ::poll(watched, count, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;  // an interrupt's handler ran: its byte is in the pipe
      return InputRead::kEnd;
    }
    if (count == 2 && (watched[1].revents & POLLIN) != 0) return InputRead::kInterrupted;
    // Input raised no event, so poll woke only for the interrupt descriptor without it being
    // readable; wait again.
    if (watched[0].revents == 0) continue;
    const ssize_t n = ::read(fd, &byte, 1);
    // EAGAIN can come from a non-blocking input after a wake that had nothing to read; go back to
    // poll.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return n == 1 ? InputRead::kByte : InputRead::kEnd;
  }
}

}  // namespace kx::platform
