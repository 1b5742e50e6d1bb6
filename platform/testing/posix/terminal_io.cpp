/*
 * Helpers over the leading side of a pseudo-terminal: a single write to type, a poll-guarded read
 * loop that collects output without waiting, and a WNOHANG wait that records the exit status once.
 */
#include "platform/testing/posix/terminal_io.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kx::testing {

bool WriteToTerminal(int leader, const std::string& text) {
  return leader >= 0 &&
         ::write(leader, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void DrainTerminal(int leader, std::string& out) {
  pollfd ready{leader, POLLIN, 0};
  char buffer[4096];
  // poll with a zero timeout checks readiness without waiting. The loop stops once no input is
  // ready, or on an error or end of data.
  while (leader >= 0 && ::poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0) {
    const ssize_t n = ::read(leader, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
}

std::optional<int> EndedStatus(platform::ProcessId pid, std::optional<int>& status) {
  int raw = 0;
  // Once status holds a value, no further waitpid is made, so a reaped child is never waited for
  // again. Example: exit(3) gives 3, and SIGTERM gives 128 + 15 = 143.
  if (!status && pid > 0 && ::waitpid(static_cast<pid_t>(pid), &raw, WNOHANG) == pid) {
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  }
  return status;
}

}  // namespace kx::testing
