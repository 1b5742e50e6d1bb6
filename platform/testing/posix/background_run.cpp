/*
 * Runs a program in the background for a test, its output going either to files or to a
 * pseudo-terminal that the test types into and reads from. StartOnTerminal opens the terminal pair
 * first and then calls Start, which sees the open leader and has the child make the follower its
 * controlling terminal; StartOnFiles goes straight to Start with standard input on /dev/null. An
 * object starts one child only, since Start refuses once pid_ is set. The destructor kills and
 * reaps a child that has not ended, then closes both terminal ends.
 */
#include "platform/testing/posix/background_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/testing/posix/child_environment.h"
#include "platform/testing/posix/terminal_io.h"

namespace kx::testing {

BackgroundRun::~BackgroundRun() {
  // A child still running is killed and waited for, so that no process outlives the object.
  if (pid_ > 0 && !Ended()) {
    ::kill(static_cast<pid_t>(pid_), SIGKILL);
    ::waitpid(static_cast<pid_t>(pid_), nullptr, 0);
  }
  if (follower_ >= 0) ::close(follower_);
  if (leader_ >= 0) ::close(leader_);
}

bool BackgroundRun::StartOnFiles(const ProcessRequest& request, const std::string& outputFile,
                                 const std::string& errorFile) {
  return Start(request, outputFile, errorFile);
}

bool BackgroundRun::StartOnTerminal(const ProcessRequest& request, const std::string& errorFile) {
  // The leader is checked as well as pid_, as it is opened here before Start sets pid_.
  if (pid_ > 0 || leader_ >= 0) return false;
  leader_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (leader_ < 0 || ::grantpt(leader_) != 0 || ::unlockpt(leader_) != 0 ||
      ::ptsname(leader_) == nullptr)
    return false;
  follower_ = ::open(::ptsname(leader_), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios mode{};
  if (follower_ < 0 || ::tcgetattr(follower_, &mode) != 0) return false;
  // NOFLSH keeps the terminal's queues from being flushed when a signal such as SIGINT is
  // generated, so text typed before the signal is still there to read.
  mode.c_lflag |= NOFLSH;
  if (::tcsetattr(follower_, TCSANOW, &mode) != 0) return false;
  return Start(request, "", errorFile);
}

bool BackgroundRun::Start(const ProcessRequest& request, const std::string& outputFile,
                          const std::string& errorFile) {
  if (pid_ > 0 || request.command.empty()) return false;
  // An open leader is how Start learns that StartOnTerminal prepared a terminal for it.
  const bool onTerminal = leader_ >= 0;
  // Everything the child needs is made here: between fork and exec it may
  // make only async-signal-safe calls.
  std::vector<std::string> argv = request.command;
  std::vector<std::string> env = ChildEnvironment(request.environment);
  const std::vector<char*> argp = Pointers(argv);
  const std::vector<char*> envp = Pointers(env);
  const std::string terminalName = onTerminal ? ::ptsname(leader_) : "";

  // The files are truncated, so each holds only this run's output.
  const int err = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int in = onTerminal ? -1 : ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out =
      onTerminal ? -1 : ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const bool ready = err >= 0 && (onTerminal || (in >= 0 && out >= 0));
  std::fflush(nullptr);
  // When a file could not be opened no child is made, and whatever did open is still closed below.
  const pid_t child = ready ? ::fork() : -1;
  if (child == 0) {
    int terminal = -1;
    if (onTerminal) {
      ::setsid();
      // The first terminal a session leader opens is its own.
      terminal = ::open(terminalName.c_str(), O_RDWR);
      // Exit code 126 tells the test that setup failed before the program ran; 127 below means
      // execve itself returned.
      if (terminal < 0 || ::ioctl(terminal, TIOCSCTTY, 0) != 0) ::_exit(126);
    }
    if (!request.folder.empty() && ::chdir(request.folder.c_str()) != 0) ::_exit(126);
    ::dup2(onTerminal ? terminal : in, STDIN_FILENO);
    ::dup2(onTerminal ? terminal : out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    ::execve(argp[0], argp.data(), envp.data());
    ::_exit(127);
  }
  // The parent's copies are closed whether or not fork succeeded; the child has its own.
  for (int fd : {err, in, out}) {
    if (fd >= 0) ::close(fd);
  }
  if (child < 0) return false;
  pid_ = child;
  return true;
}

// Type and Drain work on the leader, the test's side of the terminal.
bool BackgroundRun::Type(const std::string& text) { return WriteToTerminal(leader_, text); }

void BackgroundRun::Drain(std::string& out) { DrainTerminal(leader_, out); }

std::optional<int> BackgroundRun::Ended() { return EndedStatus(pid_, status_); }

}  // namespace kx::testing
