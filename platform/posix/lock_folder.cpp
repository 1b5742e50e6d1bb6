/*
 * Opens a folder meant for lock files and checks it before handing out its descriptor. kAsFound
 * follows links and checks only that it is a folder. The other rules refuse a final link and make
 * a missing folder; under kSystem this is done only for root. They also need the owner to be root
 * under kSystem or the effective user otherwise, with no group or other write. Every refusal
 * closes the descriptor.
 */
#include "platform/lock_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/environment.h"

namespace kx::platform {
namespace {

OpenedFolder Refused(FolderProblem problem, int error = 0) {
  OpenedFolder folder;
  folder.problem = problem;
  folder.error = error;
  return folder;
}

std::string ParentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  // "/run/lock/kxupdate" gives "/run/lock", "/x" gives "/", and a bare "name" gives ".".
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// mkdir for a missing lock folder; kSystem also makes a missing parent
// (/run/lock on a system without one).
int MakeFolder(const std::string& path, LockFolderRule rule) {
  const mode_t mode = rule == LockFolderRule::kSystem ? 0755 : 0700;
  // EEXIST counts as made, for a folder that appeared after the failed open; the reopen and owner
  // checks still judge it.
  if (::mkdir(path.c_str(), mode) == 0 || errno == EEXIST) return 0;
  if (errno != ENOENT || rule != LockFolderRule::kSystem) return -1;
  // Only one missing level is made; a deeper gap fails with ENOENT.
  if (::mkdir(ParentOf(path).c_str(), 0755) != 0 && errno != EEXIST) return -1;
  if (::mkdir(path.c_str(), mode) == 0 || errno == EEXIST) return 0;
  return -1;
}

}  // namespace

OpenedFolder OpenLockFolder(const std::string& path, LockFolderRule rule) {
  const bool checked = rule != LockFolderRule::kAsFound;
  const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (checked ? O_NOFOLLOW : 0);
  int fd = ::open(path.c_str(), flags);
  if (fd < 0 && errno == ENOENT && checked) {
    // For a caller not running as root, a missing system folder is reported as missing, with no
    // attempt to make it.
    if (rule == LockFolderRule::kSystem && ::geteuid() != 0)
      return Refused(FolderProblem::kMissing);
    if (MakeFolder(path, rule) != 0) return Refused(FolderProblem::kCannotMake, errno);
    fd = ::open(path.c_str(), flags);
  }
  if (fd < 0) {
    const int error = errno;
    struct stat seen {};
    // lstat only names the reason; the error kept is the one from open.
    if (checked && ::lstat(path.c_str(), &seen) == 0) {
      if (S_ISLNK(seen.st_mode)) return Refused(FolderProblem::kLink);
      if (!S_ISDIR(seen.st_mode)) return Refused(FolderProblem::kNotFolder);
    }
    return Refused(FolderProblem::kCannotOpen, error);
  }

  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int error = errno;
    ::close(fd);
    return Refused(FolderProblem::kCannotOpen, error);
  }
  OpenedFolder folder;
  if (!S_ISDIR(st.st_mode)) {
    folder.problem = FolderProblem::kNotFolder;
  } else if (checked) {
    const uid_t owner = rule == LockFolderRule::kSystem ? 0 : ::geteuid();
    if (st.st_uid != owner) {
      folder.problem = FolderProblem::kWrongOwner;
      folder.owner = st.st_uid;
      folder.expectedOwner = owner;
    } else if (st.st_mode & (S_IWGRP | S_IWOTH)) {
      folder.problem = FolderProblem::kOpenToOthers;
      folder.mode = st.st_mode & 07777;
    }
  }
  if (folder.problem != FolderProblem::kNone) {
    ::close(fd);
    return folder;
  }
  folder.handle = fd;
  return folder;
}

void CloseLockFolder(OpenedFolder& folder) {
  if (folder.handle != kNoHandle) ::close(static_cast<int>(folder.handle));
  folder.handle = kNoHandle;
}

std::string SystemLockFolder() { return "/run/lock/kxupdate"; }

std::string UserLockFolder() {
  const uid_t me = ::geteuid();
  if (const std::optional<std::string> runtime = EnvironmentVariable("XDG_RUNTIME_DIR");
      runtime && runtime->starts_with('/')) {
    struct stat st {};
    // XDG_RUNTIME_DIR is used only when it is a real folder, not a link, owned by this user with
    // mode exactly 0700.
    if (::lstat(runtime->c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == me &&
        (st.st_mode & 07777) == 0700) {
      return *runtime;
    }
  }
  // The fallback is not checked here: for uid 1000 it is "/tmp/kx58-1000".
  return "/tmp/kx58-" + std::to_string(me);
}

}  // namespace kx::platform
