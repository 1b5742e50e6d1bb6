/*
 * Opens the folder that lock files go into, making it first when a checked rule finds it missing,
 * and returns a handle that keeps it in place. OpenLockFolder reads the path's attributes, makes a
 * missing folder through MakeFolder with an access list of its own, refuses links and things that
 * are not folders, opens the folder, and for kSystem and kPrivate checks its owner and access
 * against the administrators or the running user. A refusal comes back as an OpenedFolder with a
 * problem and, where a system call failed, its error. Success carries a handle that
 * CloseLockFolder closes. SystemLockFolder and UserLockFolder put kxupdate under the ProgramData
 * and local app data known folders.
 */
#include "platform/lock_folder.h"

#include "platform/win32/windows_api.h"

#include <shlobj.h>

#include "platform/environment.h"
#include "platform/win32/access_control.h"
#include "platform/win32/file_kind.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/utf16.h"

namespace kx::platform {
namespace {

// Builds a refusal; error stays 0 where no system call failed, as for kMissing.
OpenedFolder Refused(FolderProblem problem, int error = 0) {
  OpenedFolder folder;
  folder.problem = problem;
  folder.error = error;
  return folder;
}

// Only kSystem is judged against the administrators; kAsFound never reaches the access check.
win32::Trust TrustOf(LockFolderRule rule) {
  return rule == LockFolderRule::kSystem ? win32::Trust::kAdministrators
                                         : win32::Trust::kRunningUser;
}

bool IsMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Makes a missing lock folder with an access list of its own, not the one
// its parent would hand down: the system's folder for the administrators
// (every user may look in), a user's folder for that user. kSystem also
// makes a missing parent, as it does on POSIX. 0, or the system's error.
DWORD MakeFolder(const std::wstring& path, LockFolderRule rule) {
  win32::PrivateSecurity security(TrustOf(rule), true, rule == LockFolderRule::kSystem);
  if (::CreateDirectoryW(path.c_str(), security.attributes())) return 0;
  DWORD error = ::GetLastError();
  if (error == ERROR_ALREADY_EXISTS) return 0;
  // Only kSystem, and only on ERROR_PATH_NOT_FOUND, makes the parent, one level up and with the
  // access list it inherits, so a path missing two levels still fails.
  if (error != ERROR_PATH_NOT_FOUND || rule != LockFolderRule::kSystem) return error;
  const std::optional<std::wstring> parent = Utf8ToUtf16Path(win32::FolderOf(Utf16ToUtf8(path)));
  if (!parent ||
      (!::CreateDirectoryW(parent->c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)) {
    return ::GetLastError();
  }
  // A folder that another process made in between counts as made.
  if (::CreateDirectoryW(path.c_str(), security.attributes())) return 0;
  error = ::GetLastError();
  return error == ERROR_ALREADY_EXISTS ? 0 : error;
}

// The shell's buffer is freed whether or not the call succeeded; an empty result falls back to the
// environment variable, then to an empty string.
std::string KnownFolder(REFKNOWNFOLDERID id, const char* variable) {
  wchar_t* path = nullptr;
  std::string folder;
  if (::SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path) == S_OK && path != nullptr) {
    folder = Utf16ToUtf8(path);
  }
  ::CoTaskMemFree(path);
  if (folder.empty()) folder = EnvironmentVariable(variable).value_or("");
  return folder;
}

}  // namespace

OpenedFolder OpenLockFolder(const std::string& path, LockFolderRule rule) {
  // kAsFound makes nothing and skips the link and access checks: a link is followed, and only its
  // target must be a folder.
  const bool checked = rule != LockFolderRule::kAsFound;
  const std::optional<std::wstring> name = Utf8ToUtf16Path(path);
  if (!name) return Refused(FolderProblem::kCannotOpen, ERROR_INVALID_NAME);

  DWORD attributes = ::GetFileAttributesW(name->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (!IsMissing(error) || !checked) return Refused(FolderProblem::kCannotOpen, error);
    // A non-administrator gets kMissing for the system folder and makes nothing.
    if (rule == LockFolderRule::kSystem && !win32::RunningAsAdministrator()) {
      return Refused(FolderProblem::kMissing);
    }
    if (const DWORD made = MakeFolder(*name, rule); made != 0) {
      return Refused(FolderProblem::kCannotMake, static_cast<int>(made));
    }
    // Read again, so that the checks below judge what is now on disk.
    attributes = ::GetFileAttributesW(name->c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      return Refused(FolderProblem::kCannotOpen, static_cast<int>(::GetLastError()));
    }
  }
  if (checked && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return Refused(FolderProblem::kLink);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return Refused(FolderProblem::kNotFolder);

  // Held open without sharing deletion: while the handle lives, the folder
  // can be neither renamed nor removed, so the lock file goes into the
  // folder that was checked.
  win32::UniqueHandle folder(::CreateFileW(
      name->c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL,
      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
      FILE_FLAG_BACKUP_SEMANTICS | (checked ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr));
  if (!folder.valid())
    return Refused(FolderProblem::kCannotOpen, static_cast<int>(::GetLastError()));
  // Checked again on the open handle, because the attributes were read by name before the open.
  const std::optional<FileType> type = win32::TypeOfHandle(folder.get());
  if (checked && type == FileType::kSymbolicLink) return Refused(FolderProblem::kLink);
  if (type != FileType::kFolder) return Refused(FolderProblem::kNotFolder);
  if (checked) {
    const win32::AccessCheck access =
        win32::CheckAccess(folder.get(), TrustOf(rule), win32::Exposure::kChange);
    switch (access.problem) {
      case win32::AccessProblem::kNone:
        break;
      case win32::AccessProblem::kWrongOwner:
        return Refused(FolderProblem::kWrongOwner);
      case win32::AccessProblem::kOpenToOthers:
        return Refused(FolderProblem::kOpenToOthers);
      case win32::AccessProblem::kCannotRead:
        return Refused(FolderProblem::kCannotOpen, access.error);
    }
  }
  OpenedFolder opened;
  // The handle leaves the UniqueHandle so it outlives this call.
  opened.handle = win32::FromHandle(folder.release());
  return opened;
}

// Resetting to kNoHandle makes a second call do nothing.
void CloseLockFolder(OpenedFolder& folder) {
  if (folder.handle != kNoHandle) ::CloseHandle(win32::ToHandle(folder.handle));
  folder.handle = kNoHandle;
}

std::string SystemLockFolder() {
  return KnownFolder(FOLDERID_ProgramData, "ProgramData") + "\\kxupdate";
}

std::string UserLockFolder() {
  return KnownFolder(FOLDERID_LocalAppData, "LOCALAPPDATA") + "\\kxupdate";
}

}  // namespace kx::platform
