/*
 * NamedLock holds an exclusive, non-blocking flock on a file inside a lock folder. TryAcquire
 * first opens the folder under its rule, opens or creates the file relative to that folder's
 * handle and checks the opened file's attributes. Only then does it lock the file and write the
 * process id into it. Every refusal comes back as a LockAttempt carrying its status and details.
 * The lock lasts while handle_ stays open.
 */
#include "platform/named_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string>

namespace kx::platform {
namespace {

// O_NOFOLLOW refuses a final symbolic link, and O_NONBLOCK keeps the open of a FIFO from waiting
// for a writer.
constexpr int kOpenFlags = O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;

// The first reason not to trust a lock file with these attributes.
LockFileProblem ProblemOf(const struct stat& st) {
  // Checked in this order, so the first failing check is the one reported.
  if (S_ISLNK(st.st_mode)) return LockFileProblem::kLink;
  if (!S_ISREG(st.st_mode)) return LockFileProblem::kNotRegular;
  if (st.st_nlink != 1) return LockFileProblem::kSeveralLinks;
  // Root-owned files are accepted as well as the user's own.
  if (st.st_uid != ::geteuid() && st.st_uid != 0) return LockFileProblem::kWrongOwner;
  // Any group or other bit refuses the file, e.g. 0640.
  if (st.st_mode & 077) return LockFileProblem::kOpenToOthers;
  return LockFileProblem::kNone;
}

LockAttempt FileRefused(const struct stat& st) {
  LockAttempt attempt;
  attempt.status = LockStatus::kFileRefused;
  attempt.fileProblem = ProblemOf(st);
  attempt.owner = st.st_uid;
  attempt.expectedOwner = ::geteuid();
  attempt.mode = st.st_mode & 07777;
  return attempt;
}

LockAttempt CannotOpen(int error) {
  LockAttempt attempt;
  attempt.status = LockStatus::kCannotOpen;
  attempt.error = error;
  return attempt;
}

LockAttempt Acquired() {
  LockAttempt attempt;
  attempt.status = LockStatus::kAcquired;
  return attempt;
}

// The process id a holder wrote ("<digits>\n"), when it names a live process.
std::optional<ProcessId> LiveHolderIn(int fd) {
  // At most 23 bytes are read, so the text stays terminated.
  char text[24] = {};
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  if (n <= 0) return std::nullopt;
  long pid = 0;
  ssize_t at = 0;
  for (; at < n && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    pid = pid * 10 + (text[at] - '0');
    // Stops a long run of digits before it can overflow, e.g. "99999999999999999999".
    if (pid > 0x3fffffff) return std::nullopt;
  }
  // "123\n" and "123" pass; "123x", "-1" and "0" are refused.
  if (at == 0 || pid <= 0 || (at < n && text[at] != '\n')) return std::nullopt;
  if (!IsProcessAlive(pid)) return std::nullopt;
  return static_cast<ProcessId>(pid);
}

}  // namespace

NamedLock::~NamedLock() {
  if (handle_ != kNoHandle) ::close(static_cast<int>(handle_));  // closing releases the flock
}

LockAttempt NamedLock::TryAcquire() {
  if (handle_ != kNoHandle) return Acquired();
  LockAttempt refused;
  refused.folder = OpenLockFolder(folder_, rule_);
  if (refused.folder.problem != FolderProblem::kNone) {
    refused.status = LockStatus::kFolderRefused;
    return refused;
  }
  // The name is resolved inside the folder that passed its checks, not looked up by path again.
  const int folderFd = static_cast<int>(refused.folder.handle);
  const int fd = ::openat(folderFd, fileName_.c_str(), kOpenFlags, 0600);
  // Saved before fstatat and close can change errno.
  const int openError = errno;
  if (fd < 0) {
    // Say what is there when something is: a link, a folder, another
    // user's file (which the system may refuse to open for us).
    struct stat seen {};
    const bool found = ::fstatat(folderFd, fileName_.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0;
    CloseLockFolder(refused.folder);
    // If what is there looks acceptable, the open error itself is reported.
    if (found && ProblemOf(seen) != LockFileProblem::kNone) return FileRefused(seen);
    return CannotOpen(openError);
  }
  CloseLockFolder(refused.folder);

  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return CannotOpen(error);
  }
  // The checks are made on the opened file, so what passes them is exactly what gets locked.
  if (ProblemOf(st) != LockFileProblem::kNone) {
    ::close(fd);
    return FileRefused(st);
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    LockAttempt attempt = CannotOpen(error);
    // Contention is reported as kHeld, not as an error.
    if (error == EWOULDBLOCK) {
      attempt.status = LockStatus::kHeld;
      attempt.error = 0;
      attempt.holder = LiveHolderIn(fd);
    }
    ::close(fd);
    return attempt;
  }
  // Ours now: only the holder writes the file.
  const std::string pid = std::to_string(::getpid()) + "\n";
  // Truncating first keeps digits of a longer earlier id from trailing the new one.
  if (::ftruncate(fd, 0) == 0) {
    const ssize_t ignored = ::pwrite(fd, pid.data(), pid.size(), 0);
    (void)ignored;  // the id is for messages only; the lock holds without it
  }
  handle_ = fd;
  return Acquired();
}

// Reads the file by path without locking it, and gives an id only for an acceptable file that
// names a live process.
std::optional<ProcessId> NamedLock::HolderPid() const {
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<ProcessId> holder;
  if (::fstat(fd, &st) == 0 && ProblemOf(st) == LockFileProblem::kNone) holder = LiveHolderIn(fd);
  ::close(fd);
  return holder;
}

}  // namespace kx::platform
