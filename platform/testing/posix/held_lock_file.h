// Test support on POSIX systems: a lock file held as a running update holds
// its board's lock (an exclusive flock on a 0600 file), naming whatever
// process the test chooses, also one that has ended.
#pragma once

#include <string>

namespace kx::testing {

// Makes or empties the file at `path` (mode 0600), locks it and writes
// `text` into it; the lock goes with the object.
class HeldLockFile {
 public:
  HeldLockFile(const std::string& path, const std::string& text);
  ~HeldLockFile();
  HeldLockFile(const HeldLockFile&) = delete;
  HeldLockFile& operator=(const HeldLockFile&) = delete;

  // True when the file is locked and holds `text`.
  bool held() const { return whyNot_.empty(); }
  // Otherwise the step that failed and the system's words for it.
  const std::string& whyNot() const { return whyNot_; }

 private:
  int fd_ = -1;
  std::string whyNot_;
};

}  // namespace kx::testing
