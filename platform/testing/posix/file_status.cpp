/*
 * Calls lstat on a path, so a link is reported as itself, and maps its mode bits to a FileKind and
 * its owner, size, blocks and modification time to a FileStatus.
 */
#include "platform/testing/posix/file_status.h"

#include <sys/stat.h>

namespace kx::testing {

std::optional<FileStatus> StatusOf(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
  FileStatus status;
  if (S_ISREG(info.st_mode)) {
    status.kind = FileKind::kRegular;
  } else if (S_ISDIR(info.st_mode)) {
    status.kind = FileKind::kFolder;
  } else if (S_ISLNK(info.st_mode)) {
    status.kind = FileKind::kSymbolicLink;
  } else if (S_ISFIFO(info.st_mode)) {
    status.kind = FileKind::kFifo;
  } else if (S_ISSOCK(info.st_mode)) {
    status.kind = FileKind::kSocket;
  } else if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
    status.kind = FileKind::kDevice;
  }
  // Only the low 12 bits are kept: 0100644 for a regular file gives 0644.
  status.mode = static_cast<int>(info.st_mode & 07777);
  status.owner = static_cast<std::uint32_t>(info.st_uid);
  status.size = static_cast<std::int64_t>(info.st_size);
  status.blocks = static_cast<std::int64_t>(info.st_blocks);
  // st_mtim carries the modification time with nanoseconds, split into whole seconds and the
  // fraction.
  status.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  status.modifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  return status;
}

}  // namespace kx::testing
