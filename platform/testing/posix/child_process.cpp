/*
 * Runs work in a forked child under an alarm and reports how it ended, as an exit code or 128 plus
 * a signal number. StartChild and WaitForChild split the fork from the wait, RunInChild joins
 * them, and GiveUpRoot switches a root child to another user.
 */
#include "platform/testing/posix/child_process.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace kx::testing {

int RunInChild(const std::function<int()>& body, unsigned guardSeconds) {
  const std::optional<platform::ProcessId> child = StartChild(body, guardSeconds);
  return child ? WaitForChild(*child) : -1;
}

std::optional<platform::ProcessId> StartChild(const std::function<int()>& body,
                                              unsigned guardSeconds) {
  // Flushes every stdio buffer before fork, so text buffered in the parent is not written twice,
  // once by each process.
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    alarm(guardSeconds);
    const int result = body();
    std::fflush(nullptr);
    // _exit skips the atexit handlers and static destructors copied from the parent, which is why
    // the child flushes first. Only the low 8 bits survive as an exit code: a result of 257 ends
    // as 1.
    _exit(result & 0xFF);
  }
  return child;
}

int WaitForChild(platform::ProcessId child) {
  if (child <= 0) return -1;  // waitpid would take any child then
  int status = 0;
  while (waitpid(static_cast<pid_t>(child), &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

bool GiveUpRoot() {
  if (geteuid() != 0) return true;
  constexpr id_t kNobody = 65534;
  // Groups go first, then the group id, then the user id, since once setuid leaves root the other
  // two calls are refused; the last geteuid check confirms the switch.
  return setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0 &&
         geteuid() == kNobody;
}

}  // namespace kx::testing
