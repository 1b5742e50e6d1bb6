#include "platform/named_lock.h"

#include "platform/win32/windows_api.h"

#include <string>

#include "platform/win32/access_control.h"
#include "platform/win32/file_kind.h"
#include "platform/win32/lock_region.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/utf16.h"

// The per-board lock is a locked file, as on POSIX, rather than a named mutex
// ("Global\kxupdate-board-<id>"): any user can make a mutex of that name
// first and so keep every update away, where the file lies in a folder only
// the administrators may write to; and the file names its holder's process
// for the message of a refused run, which a mutex cannot tell.

namespace kx::platform {
namespace {

using win32::UniqueHandle;

// The file's access list is judged as the folder's rule says: only the
// administrators in the system's folder, the running user elsewhere.
win32::Trust TrustOf(LockFolderRule rule) {
  return rule == LockFolderRule::kSystem ? win32::Trust::kAdministrators
                                         : win32::Trust::kRunningUser;
}

LockAttempt FileRefused(LockFileProblem problem) {
  LockAttempt attempt;
  attempt.status = LockStatus::kFileRefused;
  attempt.fileProblem = problem;
  return attempt;
}

LockAttempt CannotOpen(DWORD error) {
  LockAttempt attempt;
  attempt.status = LockStatus::kCannotOpen;
  attempt.error = static_cast<int>(error);
  return attempt;
}

LockAttempt Acquired() {
  LockAttempt attempt;
  attempt.status = LockStatus::kAcquired;
  return attempt;
}

// What the attributes at the name say before it is opened.
LockFileProblem ProblemOfAttributes(DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES) return LockFileProblem::kNone;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return LockFileProblem::kLink;
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
    return LockFileProblem::kNotRegular;
  }
  return LockFileProblem::kNone;
}

// The first reason not to trust the open lock file; `error` set (and kNone
// returned) when its owner or access list cannot even be read.
LockFileProblem ProblemOf(HANDLE file, LockFolderRule rule, int& error) {
  error = 0;
  if (const std::optional<FileType> type = win32::TypeOfHandle(file)) {
    return *type == FileType::kSymbolicLink ? LockFileProblem::kLink : LockFileProblem::kNotRegular;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file, &info)) {
    error = static_cast<int>(::GetLastError());
    return LockFileProblem::kNone;
  }
  if (info.nNumberOfLinks != 1) return LockFileProblem::kSeveralLinks;
  const win32::AccessCheck access = win32::CheckAccess(file, TrustOf(rule), win32::Exposure::kAny);
  switch (access.problem) {
    case win32::AccessProblem::kNone:
      break;
    case win32::AccessProblem::kWrongOwner:
      return LockFileProblem::kWrongOwner;
    case win32::AccessProblem::kOpenToOthers:
      return LockFileProblem::kOpenToOthers;
    case win32::AccessProblem::kCannotRead:
      error = access.error;
      break;
  }
  return LockFileProblem::kNone;
}

// The process id a holder wrote ("<digits>\n"), when it names a live process.
std::optional<ProcessId> LiveHolderIn(HANDLE file) {
  char text[24] = {};
  OVERLAPPED start{};
  DWORD read = 0;
  if (!::ReadFile(file, text, sizeof text - 1, &read, &start) || read == 0) return std::nullopt;
  long long pid = 0;
  DWORD at = 0;
  for (; at < read && text[at] >= '0' && text[at] <= '9'; ++at) {
    pid = pid * 10 + (text[at] - '0');
    if (pid > 0xFFFFFFFFLL) return std::nullopt;
  }
  if (at == 0 || pid <= 0 || (at < read && text[at] != '\n')) return std::nullopt;
  if (!IsProcessAlive(pid)) return std::nullopt;
  return static_cast<ProcessId>(pid);
}

}  // namespace

NamedLock::~NamedLock() {
  if (handle_ != kNoHandle) ::CloseHandle(win32::ToHandle(handle_));  // closing releases the lock
}

LockAttempt NamedLock::TryAcquire() {
  if (handle_ != kNoHandle) return Acquired();
  LockAttempt refused;
  refused.folder = OpenLockFolder(folder_, rule_);
  if (refused.folder.problem != FolderProblem::kNone) {
    refused.status = LockStatus::kFolderRefused;
    return refused;
  }
  const std::optional<std::wstring> path = Utf8ToUtf16Path(path_);
  if (!path) {
    CloseLockFolder(refused.folder);
    return CannotOpen(ERROR_INVALID_NAME);
  }
  // A link is refused unopened, and so is a folder, which cannot be opened
  // as a file at all.
  if (const LockFileProblem seen = ProblemOfAttributes(::GetFileAttributesW(path->c_str()));
      seen != LockFileProblem::kNone) {
    CloseLockFolder(refused.folder);
    return FileRefused(seen);
  }
  // Made for its owner alone when missing, so that no other user can open
  // it and so hold it.
  win32::PrivateSecurity security(TrustOf(rule_), false, false);
  UniqueHandle file(::CreateFileW(path->c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, security.attributes(),
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
  const DWORD openError = ::GetLastError();
  CloseLockFolder(refused.folder);
  if (!file.valid()) {
    const LockFileProblem seen = ProblemOfAttributes(::GetFileAttributesW(path->c_str()));
    if (seen != LockFileProblem::kNone) return FileRefused(seen);
    return CannotOpen(openError);
  }
  int checkError = 0;
  if (const LockFileProblem problem = ProblemOf(file.get(), rule_, checkError);
      problem != LockFileProblem::kNone) {
    return FileRefused(problem);
  }
  if (checkError != 0) return CannotOpen(static_cast<DWORD>(checkError));
  if (!win32::LockFileRegion(file.get(), false)) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_LOCK_VIOLATION) return CannotOpen(error);
    LockAttempt attempt;
    attempt.status = LockStatus::kHeld;
    attempt.holder = LiveHolderIn(file.get());
    return attempt;
  }
  // Ours now: only the holder writes the file.
  const std::string pid = std::to_string(::GetCurrentProcessId()) + "\n";
  LARGE_INTEGER start{};
  if (::SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN) && ::SetEndOfFile(file.get())) {
    DWORD written = 0;
    // The id is for messages only; the lock holds without it.
    ::WriteFile(file.get(), pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr);
  }
  handle_ = win32::FromHandle(file.release());
  return Acquired();
}

std::optional<ProcessId> NamedLock::HolderPid() const {
  const std::optional<std::wstring> path = Utf8ToUtf16Path(path_);
  if (!path || ProblemOfAttributes(::GetFileAttributesW(path->c_str())) != LockFileProblem::kNone) {
    return std::nullopt;
  }
  UniqueHandle file(::CreateFileW(path->c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  int checkError = 0;
  if (!file.valid() || ProblemOf(file.get(), rule_, checkError) != LockFileProblem::kNone ||
      checkError != 0) {
    return std::nullopt;
  }
  return LiveHolderIn(file.get());
}

}  // namespace kx::platform
