// What every system's named lock shares: its file's name and the words for
// a lock not had.
#include "platform/named_lock.h"

#include <cctype>
#include <cstdio>

#include "platform/system_error.h"

namespace kx::platform {
namespace {

#ifdef _WIN32
// Joins the folder and the file name into path_.
constexpr char kFolderSeparator = '\\';
#else
constexpr char kFolderSeparator = '/';
#endif

}  // namespace

// Tests each byte alone, so a multibyte UTF-8 character becomes several '_'; "board 7/a" becomes
// "board_7_a". The cast to unsigned char keeps std::isalnum defined for bytes above 127.
std::string NamedLock::SafeFileName(const std::string& name) {
  std::string safe;
  for (char c : name) {
    const bool plain =
        std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
    safe += plain ? c : '_';
  }
  return safe;
}

// path_ reads fileName before it is moved into fileName_; this relies on the fields being declared
// in the order folder_, path_, fileName_, so reordering them would break it.
NamedLock::NamedLock(std::string folder, std::string fileName, LockFolderRule rule)
    : folder_(std::move(folder)),
      path_(folder_ + kFolderSeparator + fileName),
      fileName_(std::move(fileName)),
      rule_(rule) {}

// The first switch answers every status that has its own words; only kFileRefused falls through to
// the second, which names the file check that failed.
std::string DescribeLockAttempt(const LockAttempt& attempt, const NamedLock& lock) {
  const std::string file = "the lock file " + lock.path();
  switch (attempt.status) {
    case LockStatus::kAcquired:
      return {};
    case LockStatus::kHeld:
      // With a known holder: "the lock file X is held by process 4242".
      return attempt.holder ? file + " is held by process " + std::to_string(*attempt.holder)
                            : file + " is held by another process";
    case LockStatus::kFolderRefused:
      // A folder problem is worded by lock_folder, naming the folder rather than the lock file.
      return DescribeFolderProblem(attempt.folder, lock.folder(), lock.rule());
    case LockStatus::kCannotOpen:
      return file + " cannot be made or opened: " + SystemErrorText(attempt.error);
    case LockStatus::kFileRefused:
      break;
  }
  switch (attempt.fileProblem) {
    case LockFileProblem::kLink:
      return file + " is a symbolic link";
    case LockFileProblem::kNotRegular:
      return file + " is not a regular file";
    case LockFileProblem::kSeveralLinks:
      return file + " has more than one name (a hard link)";
#ifdef _WIN32
    // Windows has owners and access lists instead of uids and modes.
    case LockFileProblem::kWrongOwner:
      return file + " belongs to another account";
    case LockFileProblem::kOpenToOthers:
      return file + " is open to other users (its access list)";
#else
    case LockFileProblem::kWrongOwner:
      // For example "belongs to uid 1001, neither to uid 1000 nor to root", since either owner
      // would be accepted.
      return file + " belongs to uid " + std::to_string(attempt.owner) + ", neither to uid " +
             std::to_string(attempt.expectedOwner) + " nor to root";
    case LockFileProblem::kOpenToOthers: {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(attempt.mode));
      return file + " is open to group or others (mode " + mode + ")";
    }
#endif
    case LockFileProblem::kNone:
      break;
  }
  // Reached for kFileRefused when fileProblem is kNone or outside the enumerators.
  return file + " is refused";
}

}  // namespace kx::platform
