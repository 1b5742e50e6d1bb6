#include "platform/testing/posix/held_lock_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kx::testing {

// Opens, locks and writes the file in that order, and records the first step that fails in
// whyNot_. The descriptor, and with it the flock, lives until the destructor closes it.
HeldLockFile::HeldLockFile(const std::string& path, const std::string& text)
    : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)) {
  if (fd_ < 0) {
    whyNot_ = "cannot open " + path + ": " + std::strerror(errno);
  } else if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    whyNot_ = "cannot lock " + path + ": " + std::strerror(errno);
  } else if (::write(fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    whyNot_ = "cannot write to " + path;
  }
}

HeldLockFile::~HeldLockFile() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace kx::testing
