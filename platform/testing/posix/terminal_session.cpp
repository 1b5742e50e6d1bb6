/*
 * Runs a program on a new pseudo-terminal. The constructor opens the leader, unlocks it and opens
 * the follower in raw mode. Start spawns the program with the follower as standard input and
 * output and with standard error in a file. Type, Drain and Ended go through the shared terminal
 * helpers, and the destructor kills a program still running and closes both sides.
 */
#include "platform/testing/terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

#include "platform/testing/posix/child_environment.h"
#include "platform/testing/posix/terminal_io.h"

namespace kx::testing {

struct TerminalSession::Terminal {
  int leader = -1;
  int follower = -1;  // kept open here too, so that the last output stays readable
};

bool TerminalSession::Supported() { return true; }

TerminalSession::TerminalSession() : terminal_(std::make_unique<Terminal>()) {
  // O_NOCTTY keeps the leader from becoming this process's controlling terminal.
  terminal_->leader = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // grantpt and unlockpt must succeed before ptsname and the follower's open. Any failure leaves
  // the follower at -1, which Start refuses.
  if (terminal_->leader < 0 || ::grantpt(terminal_->leader) != 0 ||
      ::unlockpt(terminal_->leader) != 0)
    return;
  const char* name = ::ptsname(terminal_->leader);
  if (name == nullptr) return;
  terminal_->follower = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios mode{};
  if (terminal_->follower < 0 || ::tcgetattr(terminal_->follower, &mode) != 0) return;
  ::cfmakeraw(&mode);
  // When raw mode cannot be set, the follower is closed and set to -1, so Start never runs a
  // program on a terminal whose mode is unknown.
  if (::tcsetattr(terminal_->follower, TCSANOW, &mode) != 0) {
    ::close(terminal_->follower);
    terminal_->follower = -1;
  }
}

TerminalSession::~TerminalSession() {
  // Ended reaps a program that has already ended; only one still running is killed and then waited
  // for, so it is reaped too.
  if (pid_ > 0 && !Ended()) {
    ::kill(static_cast<pid_t>(pid_), SIGKILL);
    ::waitpid(static_cast<pid_t>(pid_), nullptr, 0);
  }
  if (terminal_->follower >= 0) ::close(terminal_->follower);
  if (terminal_->leader >= 0) ::close(terminal_->leader);
}

bool TerminalSession::Start(const ProcessRequest& request, const std::string& errorFile) {
  // Refuses when the terminal setup failed, the command is empty, or a program was already started
  // here.
  if (terminal_->follower < 0 || request.command.empty() || pid_ > 0) return false;
  std::vector<std::string> argv = request.command;
  std::vector<std::string> env = ChildEnvironment(request.environment);
  const std::vector<char*> argp = Pointers(argv);
  const std::vector<char*> envp = Pointers(env);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, terminal_->follower, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, terminal_->follower, STDOUT_FILENO);
  if (!request.folder.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, request.folder.c_str());
  }
  // The child opens standard error itself, made or emptied with mode 0644 less the umask. This
  // runs after the chdir action, so a relative errorFile is taken from request.folder.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  // No spawn attributes are passed, so the program stays in this process's session and process
  // group. The leader and the original follower are close-on-exec and close at the exec.
  const int spawned = ::posix_spawnp(&pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // On failure pid_ keeps its old value, so Start can be tried again.
  if (spawned != 0) return false;
  pid_ = pid;
  return true;
}

bool TerminalSession::Type(const std::string& text) {
  return WriteToTerminal(terminal_->leader, text);
}

void TerminalSession::Drain(std::string& out) { DrainTerminal(terminal_->leader, out); }

std::optional<int> TerminalSession::Ended() { return EndedStatus(pid_, status_); }

}  // namespace kx::testing
