#include "platform/record_file.h"
#include "platform/record_line.h"
#include "platform/posix/file_type.h"
#include "platform/posix/unique_fd.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kx::platform {
namespace {

// The history file is made readable by every user of the machine, whatever
// the umask of the run that makes it.
constexpr mode_t kRecordFileMode = 0644;

using Fd = posix::UniqueFd;

AppendStatus Problem(AppendProblem problem, int error = 0) { return {problem, error}; }

AppendStatus OpenProblem(int error) {
  switch (error) {
    case ELOOP:
      return Problem(AppendProblem::kLink);
    case EISDIR:
    case ENXIO:  // a FIFO without a reader, or a device without its hardware
    case ENODEV:
      return Problem(AppendProblem::kNotRegular, error);
    default:
      return Problem(AppendProblem::kCannotOpen, error);
  }
}

AppendStatus CheckOpened(const struct stat& info) {
  if (S_ISLNK(info.st_mode)) return Problem(AppendProblem::kLink);
  if (!S_ISREG(info.st_mode)) return Problem(AppendProblem::kNotRegular);
  if (info.st_nlink > 1) return Problem(AppendProblem::kSeveralNames);
  if (info.st_uid != ::geteuid() && info.st_uid != 0) return Problem(AppendProblem::kForeignOwner);
  return {};
}

void FlushFolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : path.substr(0, slash);
  const Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

// Opens the file at `path` for appending: never through a symbolic link,
// and without waiting on a FIFO. A name that is not a regular file is
// refused before it is opened (opening a device can act on it).
AppendStatus OpenForAppend(const std::string& path, int& fd, bool& made) {
  made = false;
  struct stat named {};
  if (::lstat(path.c_str(), &named) == 0) {
    if (const AppendStatus refused = CheckOpened(named); !refused) return refused;
  }
  // Read access too: the last byte tells whether a line end is missing.
  const int flags = O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  for (;;) {
    fd = ::open(path.c_str(), flags);
    if (fd >= 0) break;
    if (errno != ENOENT) return OpenProblem(errno);
    fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, kRecordFileMode);
    if (fd >= 0) {
      made = true;
      if (::fchmod(fd, kRecordFileMode) != 0) {
        const int error = errno;
        ::close(fd);
        return Problem(AppendProblem::kCannotOpen, error);
      }
      break;
    }
    // Another process made it since: open theirs. A dangling link gives
    // EEXIST too, and the next open then ELOOP.
    if (errno != EEXIST) return OpenProblem(errno);
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) {
    const int error = errno;
    ::close(fd);
    return Problem(AppendProblem::kCannotOpen, error);
  }
  if (const AppendStatus refused = CheckOpened(opened); !refused) {
    ::close(fd);
    return refused;
  }
  return {};
}

bool Lock(int fd, int how) {
  while (::flock(fd, how) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace

AppendStatus ProbeRecordFile(const std::string& path) {
  int fd = -1;
  bool made = false;
  const AppendStatus opened = OpenForAppend(path, fd, made);
  if (!opened) return opened;
  ::close(fd);
  return {};
}

AppendStatus AppendRecordLine(const std::string& path, std::string_view line) {
  if (!IsRecordLine(line)) {
    return Problem(AppendProblem::kWriteError, EINVAL);
  }
  int raw = -1;
  bool made = false;
  if (const AppendStatus opened = OpenForAppend(path, raw, made); !opened) return opened;
  const Fd fd(raw);
  if (!Lock(fd.get(), LOCK_EX)) return Problem(AppendProblem::kCannotLock, errno);

  // Under the lock the file's end is where this line goes.
  bool endMissing = false;
  struct stat now {};
  if (::fstat(fd.get(), &now) != 0) return Problem(AppendProblem::kCannotOpen, errno);
  if (now.st_size > 0) {
    char last = '\n';
    endMissing = ::pread(fd.get(), &last, 1, now.st_size - 1) == 1 && last != '\n';
  }
  const std::string text = RecordLineBytes(line, !endMissing);

  // One write; a write cut short (a signal, a full disk) goes on with the
  // rest, which the lock keeps next to it.
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Problem(AppendProblem::kWriteError, errno);
    if (n == 0) return Problem(AppendProblem::kWriteError);
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd.get()) != 0) return Problem(AppendProblem::kFlushError, errno);
  if (made) FlushFolderOf(path);
  return {};
}

FileStatus ReadRecordFile(const std::string& path, std::string& contents) {
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0)
    return FileStatus::FromSystemError(errno, FileProblem::kReadError);
  if (!S_ISREG(named.st_mode)) return FileStatus::NotRegular(FileTypeOfMode(named.st_mode));
  const Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return FileStatus::FromSystemError(errno, FileProblem::kReadError);
  struct stat opened {};
  if (::fstat(fd.get(), &opened) != 0) return FileStatus::FromSystemError(errno, FileProblem::kReadError);
  if (!S_ISREG(opened.st_mode)) return FileStatus::NotRegular(FileTypeOfMode(opened.st_mode));
  if (!Lock(fd.get(), LOCK_SH)) return FileStatus::FromSystemError(errno, FileProblem::kReadError);

  std::string text;
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return FileStatus::FromSystemError(errno, FileProblem::kReadError);
    if (n == 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  contents = std::move(text);
  return FileStatus::Ok();
}

}  // namespace kx::platform
