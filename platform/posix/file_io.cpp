#include "platform/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/posix/file_type.h"
#include "platform/system_error.h"

namespace kx::platform {
namespace {

std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

WriteResult SystemWrite(int fd, const std::uint8_t* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::write(fd, data, size);
    if (n >= 0) return {static_cast<std::size_t>(n), 0};
    if (errno != EINTR) return {0, errno != 0 ? errno : EIO};
  }
}

bool WriteAll(int fd, std::span<const std::uint8_t> data, const WriteFunction& write, int& error) {
  const RawWrite raw = [fd](const std::uint8_t* bytes, std::size_t size) {
    return SystemWrite(fd, bytes, size);
  };
  std::size_t done = 0;
  while (done < data.size()) {
    const std::uint8_t* rest = data.data() + done;
    const std::size_t left = data.size() - done;
    const WriteResult result = write ? write(rest, left, raw) : SystemWrite(fd, rest, left);
    if (result.error != 0 || result.written == 0) {
      error = result.error != 0 ? result.error : ENOSPC;  // a write of 0 bytes: a full disk
      return false;
    }
    done += std::min(result.written, left);
  }
  return true;
}

void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // durability only: the rename has already taken effect
  ::close(fd);
}

// The suffix mkstemp puts after "<name>.tmp-".
constexpr std::size_t kTemporarySuffixLength = 6;

bool IsTemporaryNameOf(const std::string& entry, const std::string& prefix) {
  if (entry.size() != prefix.size() + kTemporarySuffixLength ||
      entry.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  for (std::size_t i = prefix.size(); i < entry.size(); ++i) {
    const char c = entry[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Makes "<path>.tmp-XXXXXX" and takes its lock. A sweep in another process
// may take the new, not yet locked file for a stale one and remove it; then
// the lock is refused or the name no longer leads to the file, and another
// name is tried. -1 (errno set) when no file can be made.
int CreateLockedTemporary(const std::string& path, std::string& tempPath) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    tempPath = path + ".tmp-XXXXXX";
    int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat opened {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
        ::lstat(tempPath.c_str(), &named) == 0 && SameFile(opened, named)) {
      return fd;
    }
    ::close(fd);  // the sweep that took it removes it
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

ReadOnlyFile::ReadOnlyFile(const std::string& path) : path_(path) {
  // A name that is not a regular file is not even opened: opening a device
  // can act on it, and a FIFO would block without O_NONBLOCK.
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0) {
    status_ = FileStatus::FromSystemError(errno, FileProblem::kReadError);
  } else if (!S_ISREG(named.st_mode)) {
    status_ = FileStatus::NotRegular(FileTypeOfMode(named.st_mode));
  } else {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat opened {};
    if (fd < 0) {
      status_ = FileStatus::FromSystemError(errno, FileProblem::kReadError);
    } else if (::fstat(fd, &opened) != 0) {
      status_ = FileStatus::FromSystemError(errno, FileProblem::kReadError);
      ::close(fd);
    } else if (!S_ISREG(opened.st_mode)) {  // replaced since the look
      status_ = FileStatus::NotRegular(FileTypeOfMode(opened.st_mode));
      ::close(fd);
    } else {
      // Regular files ignore O_NONBLOCK; clear it all the same.
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      handle_ = fd;
      size_ = static_cast<std::uint64_t>(opened.st_size);
    }
  }
  ReportFileRefusal(path_, status_, FileUse::kRead);
}

ReadOnlyFile::~ReadOnlyFile() {
  if (handle_ != kNoHandle) ::close(static_cast<int>(handle_));
}

std::ptrdiff_t ReadOnlyFile::ReadSome(void* buffer, std::size_t size) {
  if (handle_ == kNoHandle) return -1;
  for (;;) {
    ssize_t n = ::read(static_cast<int>(handle_), buffer, size);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    status_ = FileStatus::FromSystemError(errno, FileProblem::kReadError);
    ReportFileRefusal(path_, status_, FileUse::kRead);
    return -1;
  }
}

std::ptrdiff_t ReadOnlyFile::ReadSomeAt(std::uint64_t offset, void* buffer, std::size_t size,
                                        int& error) const {
  for (;;) {
    ssize_t n = ::pread(static_cast<int>(handle_), buffer, size, static_cast<off_t>(offset));
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    error = errno;
    return -1;
  }
}

std::size_t RemoveStaleTemporaryFiles(const std::string& path) {
  const std::string folder = FolderOf(path);
  const std::string prefix = NameOf(path) + ".tmp-";
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  const uid_t me = ::geteuid();
  std::size_t removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!IsTemporaryNameOf(name, prefix)) continue;
    const std::string candidate = folder + "/" + name;
    struct stat named {};
    if (::lstat(candidate.c_str(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != me) {
      continue;
    }
    int fd = ::open(candidate.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {};
    // Its lock free: the writer is gone. Still the same file: remove it.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
        SameFile(opened, named) && ::unlink(candidate.c_str()) == 0) {
      ++removed;
    }
    ::close(fd);
  }
  ::closedir(dir);
  return removed;
}

FileStatus AtomicReplaceFile(const std::string& path, std::span<const std::uint8_t> data,
                             const WriteFunction& write, Durability durability) {
  const bool flush = durability == Durability::kFlushed;
  std::string folder = FolderOf(path);

  mode_t mode = 0644;
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) {
    if (!S_ISREG(old.st_mode)) {
      FileStatus refused = FileStatus::NotRegular(FileTypeOfMode(old.st_mode));
      ReportFileRefusal(path, refused, FileUse::kReplace);
      return refused;
    }
    mode = old.st_mode & 07777;
  }

  RemoveStaleTemporaryFiles(path);
  std::string tempPath;
  int fd = CreateLockedTemporary(path, tempPath);
  if (fd < 0) return FileStatus::FromSystemError(errno, FileProblem::kWriteError);
  // The lock lives on this second descriptor until the rename is done, so
  // that the first can be closed, and its error seen, before the rename.
  int lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);

  int error = lockFd < 0 ? errno : 0;
  if (error == 0 && WriteAll(fd, data, write, error)) {
    if (::fchmod(fd, mode) != 0) {
      error = errno;
    } else if (flush && ::fsync(fd) != 0) {
      error = errno;
    }
  }
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(tempPath.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(tempPath.c_str());
  if (lockFd >= 0) ::close(lockFd);
  if (error != 0) return FileStatus::FromSystemError(error, FileProblem::kWriteError);
  if (flush) SyncFolder(folder);
  return FileStatus::Ok();
}

FileStatus FlushFileInPlace(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return {FileProblem::kWriteError, errno, FileType::kUnknown};
  struct stat info {};
  FileStatus status;
  if (::fstat(fd, &info) != 0) {
    status = {FileProblem::kWriteError, errno, FileType::kUnknown};
  } else if (!S_ISREG(info.st_mode)) {
    status = FileStatus::NotRegular(FileTypeOfMode(info.st_mode));
  } else if (::fsync(fd) != 0) {
    status = {FileProblem::kWriteError, errno, FileType::kUnknown};
  }
  if (::close(fd) != 0 && status) status = {FileProblem::kWriteError, errno, FileType::kUnknown};
  if (!status) return status;
  const int dir = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return {FileProblem::kWriteError, errno, FileType::kUnknown};
  if (::fsync(dir) != 0) status = {FileProblem::kWriteError, errno, FileType::kUnknown};
  ::close(dir);
  return status;
}

}  // namespace kx::platform
