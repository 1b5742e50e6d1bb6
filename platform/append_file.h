// A file that lines are appended to (a run's log file).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/native_handle.h"

namespace kx::platform {

// Only a regular file is taken (made when missing; POSIX: mode 0666 less the
// umask); a symbolic link, a folder, a FIFO or a device at the name is
// refused without waiting on it and without writing to it. Every write goes
// to the file's end, also when another process appends too.
class AppendFile {
 public:
  // The open file, or null with `cause` saying why not, in words that follow
  // "cannot append to NAME: ": "its folder does not exist", "a name on its
  // path is not a folder", "permission denied", "it is a symbolic link (name
  // the file itself)", "it is a folder", "it is a FIFO, not a regular file",
  // "it is a socket, not a regular file", "it is a device, not a regular
  // file", "it is not a regular file", or the system's words.
  static std::unique_ptr<AppendFile> Open(const std::string& path, std::string& cause);
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Appends all of `text`; false with `cause` (the system's words, or
  // "nothing could be written") when a write fails.
  bool Append(std::string_view text, std::string& cause);

 private:
  explicit AppendFile(NativeHandle handle) : handle_(handle) {}
  NativeHandle handle_;
};

}  // namespace kx::platform
