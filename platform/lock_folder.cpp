// The words for a refused lock folder, the same on every system.
#include "platform/lock_folder.h"

#include <cstdio>

#include "platform/system_error.h"

namespace kx::platform {

// Words the first failed check recorded in `folder`; kNone gives an empty string, as the header
// promises.
std::string DescribeFolderProblem(const OpenedFolder& folder, const std::string& path,
                                  LockFolderRule rule) {
  const std::string name = "the lock folder " + path;
  switch (folder.problem) {
    case FolderProblem::kNone:
      return {};
    // The wording names who may make the folder: an administrator on Windows, root elsewhere.
    case FolderProblem::kMissing:
#ifdef _WIN32
      return name + " does not exist, and only an administrator may make it";
#else
      return name + " does not exist, and only root may make it";
#endif
    case FolderProblem::kCannotMake:
      return name + " cannot be made: " + SystemErrorText(folder.error);
    case FolderProblem::kLink:
      return name + " is a symbolic link";
    case FolderProblem::kNotFolder:
      return name + " is not a folder";
#ifdef _WIN32
    // Windows has owners and access lists instead of uids and modes.
    case FolderProblem::kWrongOwner:
      return name + " belongs to " +
             (rule == LockFolderRule::kSystem ? "neither the administrators nor the system"
                                              : "another account");
    case FolderProblem::kOpenToOthers:
      return name + " may be written by other users (its access list)";
#else
    case FolderProblem::kWrongOwner:
      // Under kSystem it names root, otherwise the expected uid, for example "belongs to uid 1001,
      // not to uid 1000".
      return name + " belongs to uid " + std::to_string(folder.owner) + ", not to " +
             (rule == LockFolderRule::kSystem ? std::string("root")
                                              : "uid " + std::to_string(folder.expectedOwner));
    case FolderProblem::kOpenToOthers: {
      char mode[8];
      // Prints the permission bits as four octal digits, for example 0775; snprintf truncates
      // rather than overruns the eight-byte buffer.
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(folder.mode));
      return name + " may be written by group or others (mode " + mode + ")";
    }
#endif
    case FolderProblem::kCannotOpen:
      return name + " cannot be opened: " + SystemErrorText(folder.error);
  }
  // Reached only for a value outside the enumerators.
  return {};
}

}  // namespace kx::platform
