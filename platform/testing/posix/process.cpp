/*
 * Runs a program to its end for a test. RunProcess puts the standard streams on anonymous memory
 * files, spawns the program with the request's environment and folder, waits under a time guard,
 * then reads back what it wrote. RunShellCommand runs a line through /bin/sh -c, and
 * MakeTemporaryFolder makes a folder with a unique name in the system's temporary folder.
 */
#include "platform/testing/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "platform/posix/unique_fd.h"
#include "platform/testing/posix/child_environment.h"

namespace kx::testing {
namespace {

using Fd = platform::posix::UniqueFd;

// An anonymous file in memory, closed on exec (its duplicate on 0, 1 or 2
// stays open in the child). Files, not pipes: a child that writes much
// never waits for the test to read.
int MemoryFile(const char* name) { return ::memfd_create(name, MFD_CLOEXEC); }

// Writes the whole text, retrying after EINTR and after short writes; false on any other error or
// a write of zero bytes.
bool WriteAll(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string ReadAll(int fd) {
  std::string text;
  // Rewinds first, because the child's writes left the shared offset at the end; a file that
  // cannot be rewound gives empty text.
  if (::lseek(fd, 0, SEEK_SET) != 0) return text;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  return text;
}

// Waits for `child` to end, at most `guardSeconds`; then kills it.
void AwaitChild(pid_t child, unsigned guardSeconds, ProcessOutcome& outcome) {
  int raw = 0;
  // pidfd_open gives a descriptor that turns readable once the child ends, so poll can wait with a
  // timeout. When it fails, the wrapper holds a negative value and the poll is skipped.
  const Fd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
  if (pidfd.get() >= 0) {
    pollfd ended{pidfd.get(), POLLIN, 0};
    int ready;
    do {
      // The guard is in milliseconds: 60 seconds gives 60000.
      ready = ::poll(&ended, 1, static_cast<int>(guardSeconds * 1000));
    } while (ready < 0 && errno == EINTR);
    // On timeout the child is killed with SIGKILL; the waitpid below reaps it and reports 128 + 9
    // = 137, with signalled set.
    if (ready == 0) {
      outcome.timedOut = true;
      ::kill(child, SIGKILL);
    }
  }
  // Without pidfd_open (an old kernel) the wait is unguarded.
  while (::waitpid(child, &raw, 0) < 0) {
    // A wait that fails for a reason other than EINTR leaves status unset.
    if (errno != EINTR) return;
  }
  if (WIFEXITED(raw)) {
    outcome.status = WEXITSTATUS(raw);
  } else if (WIFSIGNALED(raw)) {
    outcome.status = 128 + WTERMSIG(raw);
    outcome.signalled = true;
  }
}

}  // namespace

ProcessOutcome RunProcess(const ProcessRequest& request) {
  ProcessOutcome outcome;
  // An empty command is refused before front() is used on it.
  if (request.command.empty()) {
    outcome.whyNot = "no program to run";
    return outcome;
  }
  const Fd out(MemoryFile("child-stdout"));
  const Fd err(MemoryFile("child-stderr"));
  // Without input the child reads /dev/null and sees end of file at once; with input, a memory
  // file is filled and rewound below.
  const Fd in(request.input ? MemoryFile("child-stdin")
                            : ::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (out.get() < 0 || err.get() < 0 || in.get() < 0) {
    outcome.whyNot = std::string("no files for the standard streams: ") + std::strerror(errno);
    return outcome;
  }
  if (request.input &&
      (!WriteAll(in.get(), *request.input) || ::lseek(in.get(), 0, SEEK_SET) != 0)) {
    outcome.whyNot = "the standard input could not be written";
    return outcome;
  }

  // Copies are made because Pointers needs mutable strings; argv and envp must stay alive until
  // posix_spawnp returns.
  std::vector<std::string> argv = request.command;
  std::vector<std::string> envp = ChildEnvironment(request.environment);
  std::vector<char*> argvPointers = Pointers(argv);
  std::vector<char*> envpPointers = Pointers(envp);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Each dup2 puts a duplicate without close-on-exec on 0, 1 or 2, so these survive the exec while
  // the originals close.
  posix_spawn_file_actions_adddup2(&actions, in.get(), STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out.get(), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err.get(), STDERR_FILENO);
  if (!request.folder.empty()) {
    // The change of folder happens in the child, before the exec.
    posix_spawn_file_actions_addchdir_np(&actions, request.folder.c_str());
  }
  pid_t child = -1;
  // posix_spawnp searches PATH for a command name without a slash. It returns an error number
  // instead of setting errno, hence strerror(spawned).
  const int spawned = ::posix_spawnp(&child, argv.front().c_str(), &actions, nullptr,
                                     argvPointers.data(), envpPointers.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    outcome.whyNot = argv.front() + " could not be started: " + std::strerror(spawned);
    return outcome;
  }
  outcome.started = true;
  AwaitChild(child, request.guardSeconds, outcome);
  // The files are read only after the child has ended, so the output is complete; the Fd wrappers
  // close them on return.
  outcome.out = ReadAll(out.get());
  outcome.err = ReadAll(err.get());
  return outcome;
}

ProcessOutcome RunShellCommand(const std::string& command) {
  ProcessRequest request;
  request.command = {"/bin/sh", "-c", command};
  return RunProcess(request);
}

std::string MakeTemporaryFolder(const std::string& prefix) {
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
  // mkdtemp replaces the trailing XXXXXX in place and makes the folder with mode 0700; a failure
  // throws instead of returning a name.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a folder " + pattern + ": " + std::strerror(errno));
  }
  return pattern;
}

}  // namespace kx::testing
