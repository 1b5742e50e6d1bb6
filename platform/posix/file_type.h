// The neutral name of what a POSIX file mode says stands at a name.
#pragma once

#include <sys/stat.h>

#include "platform/file_problem.h"

namespace kx::platform {

inline FileType FileTypeOfMode(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFDIR:
      return FileType::kFolder;
    case S_IFIFO:
      return FileType::kFifo;
    case S_IFCHR:
      return FileType::kCharacterDevice;
    case S_IFBLK:
      return FileType::kBlockDevice;
    case S_IFSOCK:
      return FileType::kSocket;
    case S_IFLNK:
      return FileType::kSymbolicLink;
    default:
      return FileType::kOther;
  }
}

}  // namespace kx::platform
