#include "platform/record_file.h"

#include "platform/system_error.h"

namespace kx::platform {

std::string DescribeAppendStatus(const AppendStatus& status) {
  const std::string error = status.error != 0 ? SystemErrorText(status.error) : "";
  switch (status.problem) {
    case AppendProblem::kNone:
      return "written";
    case AppendProblem::kCannotOpen:
      return "cannot be opened or made (" + error + ")";
    case AppendProblem::kLink:
      return "a symbolic link (not followed)";
    case AppendProblem::kNotRegular:
      return "not a regular file";
    case AppendProblem::kSeveralNames:
      return "a file with more than one name (hard link)";
    case AppendProblem::kForeignOwner:
      return "owned by another user";
    case AppendProblem::kCannotLock:
      return "cannot be locked (" + error + ")";
    case AppendProblem::kWriteError:
      return status.error != 0 ? "cannot be written to (" + error + ")"
                               : "cannot be written to (the write stopped short)";
    case AppendProblem::kFlushError:
      return "cannot be flushed to disk (" + error + ")";
  }
  return "cannot be written to";
}

}  // namespace kx::platform
