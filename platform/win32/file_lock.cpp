#include "platform/file_lock.h"

#include "platform/win32/windows_api.h"

#include <utility>

#include "platform/win32/file_kind.h"
#include "platform/win32/lock_region.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/utf16.h"

namespace kx::platform {

FileLock::~FileLock() { Release(); }

FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, kNoHandle)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = std::exchange(other.handle_, kNoHandle);
  }
  return *this;
}

void FileLock::Release() {
  // Closing the handle lets go of its lock.
  if (handle_ != kNoHandle) ::CloseHandle(win32::ToHandle(std::exchange(handle_, kNoHandle)));
}

FileLockStatus FileLock::Acquire(const std::string& path) {
  Release();
  const std::optional<std::wstring> lockPath = Utf8ToUtf16Path(LockPathFor(path));
  if (!lockPath) return FileLockStatus::kCannotOpen;
  if (win32::IsDeviceName(*lockPath)) return FileLockStatus::kNotRegular;
  // A link is refused, whether it leads anywhere or not; a folder cannot
  // even be opened as a file.
  const DWORD attributes = ::GetFileAttributesW(lockPath->c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FileLockStatus::kSymbolicLink;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
      return FileLockStatus::kNotRegular;
    }
  }
  // Each holder opens the file itself: LockFileEx locks belong to the handle,
  // so two objects of one process exclude each other as two processes do.
  win32::UniqueHandle file(::CreateFileW(
      lockPath->c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
      OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid()) return FileLockStatus::kCannotOpen;
  if (const std::optional<FileType> type = win32::TypeOfHandle(file.get())) {
    return *type == FileType::kSymbolicLink ? FileLockStatus::kSymbolicLink
                                            : FileLockStatus::kNotRegular;
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.get(), &info)) return FileLockStatus::kCannotOpen;
  if (info.nNumberOfLinks != 1) return FileLockStatus::kNotRegular;
  if (!win32::LockFileRegion(file.get(), true)) return FileLockStatus::kCannotLock;
  handle_ = win32::FromHandle(file.release());
  return FileLockStatus::kLocked;
}

}  // namespace kx::platform
