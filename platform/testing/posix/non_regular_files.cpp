/*
 * Makes a FIFO or a symbolic link with one system call each, binds a Unix-domain socket so that
 * its file appears, and holds a FIFO open for reading. SocketFile and FifoReader own their
 * descriptors and close them when destroyed.
 */
#include "platform/testing/posix/non_regular_files.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace kx::testing {

bool MakeFifo(const std::string& path, int mode) {
  return ::mkfifo(path.c_str(), static_cast<mode_t>(mode & 07777)) == 0;
}

bool MakeSymbolicLink(const std::string& target, const std::string& link) {
  return ::symlink(target.c_str(), link.c_str()) == 0;
}

SocketFile::SocketFile(const std::string& path) {
  sockaddr_un address{};
  // sun_path must hold the path and its null byte. A path of sizeof sun_path bytes or more leaves
  // the object unbound, and no socket is opened.
  if (path.size() >= sizeof address.sun_path) return;
  socket_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) return;
  address.sun_family = AF_UNIX;
  // Copies size() + 1 bytes, so the terminating null comes along.
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  bound_ = ::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

SocketFile::~SocketFile() {
  if (socket_ >= 0) ::close(socket_);
}

FifoReader::FifoReader(const std::string& path)
    : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}

FifoReader::~FifoReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool FifoReader::TakeByte() {
  char byte;
  // The descriptor is non-blocking, so with no byte ready or no writer, read returns -1 or 0 and
  // this gives false.
  return fd_ >= 0 && ::read(fd_, &byte, 1) == 1;
}

}  // namespace kx::testing
