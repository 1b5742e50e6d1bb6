/*
 * Thin wrappers over chmod, chown, mkdir and umask that turn the system's result into a bool;
 * modes are masked to 07777, so only permission, setuid, setgid and sticky bits reach the system.
 */
#include "platform/testing/posix/file_mode.h"

#include <sys/stat.h>
#include <unistd.h>

namespace kx::testing {

bool SetFileMode(const std::string& path, int mode) {
  return ::chmod(path.c_str(), static_cast<mode_t>(mode & 07777)) == 0;
}

bool SetFileOwner(const std::string& path, std::uint32_t user, std::uint32_t group) {
  return ::chown(path.c_str(), static_cast<uid_t>(user), static_cast<gid_t>(group)) == 0;
}

bool MakeFolder(const std::string& path, int mode) {
  return ::mkdir(path.c_str(), static_cast<mode_t>(mode & 07777)) == 0;
}

int FileCreationMask() {
  // umask only reads by setting: the mask goes back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<int>(mask);
}

}  // namespace kx::testing
