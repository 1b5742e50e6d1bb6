/*
 * Finds the user nobody when this process runs as root, and runs work in a forked child switched
 * to that user's ids, returning the child's exit status.
 */
#include "platform/testing/posix/other_user.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kx::testing {

bool RunningAsRoot() { return ::geteuid() == 0; }

std::optional<OtherUser> Nobody() {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* entry = ::getpwnam("nobody");
  // An entry for nobody with user id 0 is refused, since that would not be another user.
  if (entry == nullptr || entry->pw_uid == 0) return std::nullopt;
  return OtherUser{entry->pw_uid, entry->pw_gid};
}

std::string WhyNoOtherUser() {
  if (::geteuid() != 0) return "needs root to act as another user (the user nobody)";
  return "there is no user nobody to act as";
}

int RunAs(const OtherUser& user, const std::function<int()>& work) {
  const pid_t child = ::fork();
  if (child == 0) {
    // The groups and group ids change before the user ids, since a process that is no longer root
    // cannot change them. setresuid sets the real, effective and saved ids, so the child cannot go
    // back to root. A failed switch exits with 126.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(user.gid, user.gid, user.gid) != 0 ||
        ::setresuid(user.uid, user.uid, user.uid) != 0) {
      ::_exit(126);
    }
    ::_exit(work());
  }
  int status = 0;
  // A failed fork, a failed wait or a child ended by a signal all give -1.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace kx::testing
