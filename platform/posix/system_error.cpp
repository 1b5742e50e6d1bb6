#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

#include "platform/file_problem.h"

namespace kx::platform {

int LastSystemError() { return errno; }

std::string SystemErrorText(int error) {
  // strerror_r comes in two flavours; the thread-safe wording is not worth
  // telling them apart for messages that are made once.
  const char* text = std::strerror(error);
  return text != nullptr && *text != '\0' ? text : "error " + std::to_string(error);
}

bool IsPermissionError(int error) { return error == EACCES || error == EPERM; }

int InvalidArgumentError() { return EINVAL; }

int DiskFullError() { return ENOSPC; }

FileStatus FileStatus::FromSystemError(int error, FileProblem otherwise) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return {FileProblem::kNotFound, error, FileType::kUnknown};
    case EACCES:
    case EPERM:
      return {FileProblem::kPermission, error, FileType::kUnknown};
    case ENXIO:  // a socket, or a device without its hardware
    case ENODEV:
      return {FileProblem::kNotRegular, error, FileType::kUnknown};
    default:
      return {otherwise, error, FileType::kUnknown};
  }
}

}  // namespace kx::platform
