// Test support on POSIX systems: names that stand for no regular file (a
// FIFO, a symbolic link, a socket), planted where the code under test
// expects one, and a reader waiting at a FIFO.
#pragma once

#include <string>

namespace kx::testing {

// Makes a FIFO at `path` with the permission bits `mode`; false when the
// system refused (a name already there, say).
bool MakeFifo(const std::string& path, int mode);

// Makes a symbolic link at `link` whose text is `target` as it stands
// (relative targets stay relative); false when the system refused.
bool MakeSymbolicLink(const std::string& target, const std::string& link);

// A Unix-domain socket bound to `path`, which makes the socket file there;
// closed with the object (the file stays).
class SocketFile {
 public:
  explicit SocketFile(const std::string& path);
  ~SocketFile();
  SocketFile(const SocketFile&) = delete;
  SocketFile& operator=(const SocketFile&) = delete;

  // True when the socket is bound and its file stands at the path.
  bool bound() const { return bound_; }

 private:
  int socket_ = -1;
  bool bound_ = false;
};

// The FIFO at `path` opened for reading without waiting for a writer, so
// that a writer's open finds a reader there; closed with the object.
class FifoReader {
 public:
  explicit FifoReader(const std::string& path);
  ~FifoReader();
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  // True when the FIFO is open for reading.
  bool reading() const { return fd_ >= 0; }
  // True when a byte was there to read; never waits.
  bool TakeByte();

 private:
  int fd_ = -1;
};

}  // namespace kx::testing
