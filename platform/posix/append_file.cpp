#include "platform/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/system_error.h"

namespace kx::platform {
namespace {

const char* KindOf(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFLNK:
      return "it is a symbolic link (name the file itself)";
    case S_IFDIR:
      return "it is a folder";
    case S_IFIFO:
      return "it is a FIFO, not a regular file";
    case S_IFSOCK:
      return "it is a socket, not a regular file";
    case S_IFCHR:
    case S_IFBLK:
      return "it is a device, not a regular file";
    default:
      return "it is not a regular file";
  }
}

std::string CauseOf(int error) {
  switch (error) {
    case ENOENT:
      return "its folder does not exist";
    case ENOTDIR:
      return "a name on its path is not a folder";
    case EACCES:
    case EPERM:
      return "permission denied";
    case ELOOP:
      return KindOf(S_IFLNK);
    case EISDIR:
      return KindOf(S_IFDIR);
    case ENXIO:
      return "it is not a regular file";  // a FIFO nobody reads, a socket
    default:
      return SystemErrorText(error);
  }
}

}  // namespace

std::unique_ptr<AppendFile> AppendFile::Open(const std::string& path, std::string& cause) {
  // The name is looked at before it is opened: opening a device can act on
  // it (a tape rewinds), so only a regular file or no file at all is opened.
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    cause = KindOf(info.st_mode);
    return nullptr;
  }
  // O_NONBLOCK: something put at the name meanwhile (a FIFO) must not hold
  // the open up; O_NOFOLLOW: nor may a link take the lines elsewhere.
  const int fd =
      ::open(path.c_str(),
             O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) {
    cause = CauseOf(errno);
    return nullptr;
  }
  struct stat opened {};
  const bool looked = ::fstat(fd, &opened) == 0;
  if (!looked || !S_ISREG(opened.st_mode)) {
    cause = looked ? KindOf(opened.st_mode) : CauseOf(errno);
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, O_APPEND);  // a regular file's writes do not block anyway: plain from here
  return std::unique_ptr<AppendFile>(new AppendFile(fd));
}

AppendFile::~AppendFile() { ::close(static_cast<int>(handle_)); }

bool AppendFile::Append(std::string_view text, std::string& cause) {
  const int fd = static_cast<int>(handle_);
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      cause = n < 0 ? SystemErrorText(errno) : "nothing could be written";
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace kx::platform
