#include "platform/file_io.h"

#include "platform/win32/windows_api.h"

#include <aclapi.h>

#include <algorithm>
#include <atomic>

#include "platform/system_error.h"
#include "platform/win32/access_control.h"
#include "platform/win32/file_kind.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/utf16.h"

namespace kx::platform {
namespace {

using win32::UniqueHandle;

// Every reader lets others read, write, and rename or remove the file, so
// that no reader keeps a writer's replacement out longer than it must.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The most one ReadFile or WriteFile is asked to move.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

FileStatus NameIsNoFile() {
  return {FileProblem::kNotFound, ERROR_INVALID_NAME, FileType::kUnknown};
}

// What stands at `path`, looked at before it is opened: opening a device or
// a folder as a file is no way to find out. Links are followed, as a read
// follows them. Ok for a regular file.
FileStatus LookAt(const std::wstring& path) {
  if (win32::IsDeviceName(path)) return FileStatus::NotRegular(FileType::kCharacterDevice);
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
    return FileStatus::FromSystemError(static_cast<int>(::GetLastError()), FileProblem::kReadError);
  }
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    return FileStatus::NotRegular(FileType::kFolder);
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) {
    return FileStatus::NotRegular(FileType::kCharacterDevice);
  }
  return FileStatus::Ok();
}

// The open file is what the name led to: checked again, for a name that was
// replaced after the look.
FileStatus CheckOpened(HANDLE handle) {
  if (const std::optional<FileType> type = win32::TypeOfHandle(handle)) {
    return FileStatus::NotRegular(*type);
  }
  return FileStatus::Ok();
}

WriteResult SystemWrite(HANDLE handle, const std::uint8_t* data, std::size_t size) {
  DWORD written = 0;
  if (!::WriteFile(handle, data, static_cast<DWORD>(std::min(size, kMaxTransfer)), &written,
                   nullptr)) {
    const DWORD error = ::GetLastError();
    return {0, error != 0 ? static_cast<int>(error) : ERROR_WRITE_FAULT};
  }
  return {written, 0};
}

bool WriteAll(HANDLE handle, std::span<const std::uint8_t> data, const WriteFunction& write,
              int& error) {
  const RawWrite raw = [handle](const std::uint8_t* bytes, std::size_t size) {
    return SystemWrite(handle, bytes, size);
  };
  std::size_t done = 0;
  while (done < data.size()) {
    const std::uint8_t* rest = data.data() + done;
    const std::size_t left = data.size() - done;
    const WriteResult result = write ? write(rest, left, raw) : SystemWrite(handle, rest, left);
    if (result.error != 0 || result.written == 0) {
      error = result.error != 0 ? result.error : DiskFullError();  // 0 bytes: a full disk
      return false;
    }
    done += std::min(result.written, left);
  }
  return true;
}

// The suffix after "<name>.tmp-": six letters or digits, as mkstemp makes them.
constexpr std::size_t kTemporarySuffixLength = 6;

bool IsTemporaryNameOf(const std::string& entry, const std::string& prefix) {
  if (entry.size() != prefix.size() + kTemporarySuffixLength ||
      entry.compare(0, prefix.size(), prefix) != 0) {
    return false;
  }
  for (std::size_t i = prefix.size(); i < entry.size(); ++i) {
    const char c = entry[i];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// Six letters and digits that differ between calls and processes; the
// exclusive create below is what makes the name ours.
std::string TemporarySuffix() {
  static std::atomic<std::uint64_t> calls{0};
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  std::uint64_t x = static_cast<std::uint64_t>(now.QuadPart) ^
                    (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 32) ^
                    (++calls * 0x9E3779B97F4A7C15ULL);
  x ^= x >> 33;
  x *= 0xFF51AFD7ED558CCDULL;
  x ^= x >> 33;
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix;
  for (std::size_t i = 0; i < kTemporarySuffixLength; ++i) {
    suffix += kDigits[x % 62];
    x /= 62;
  }
  return suffix;
}

// Makes "<path>.tmp-XXXXXX", open for writing and shared only for reading
// and for the rename: while this handle lives, the sweep of any process
// cannot open the file to remove it, which is how a live writer's file is
// told from a killed one's.
UniqueHandle CreateLockedTemporary(const std::string& path, DWORD attributes,
                                   std::wstring& tempPath, DWORD& error) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::optional<std::wstring> name = Utf8ToUtf16Path(path + ".tmp-" + TemporarySuffix());
    if (!name) break;
    UniqueHandle file(::CreateFileW(
        name->c_str(), GENERIC_WRITE | DELETE | WRITE_DAC | READ_CONTROL,
        FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, attributes, nullptr));
    if (file.valid()) {
      tempPath = *name;
      return file;
    }
    error = ::GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return UniqueHandle();
  }
  error = ERROR_FILE_EXISTS;
  return UniqueHandle();
}

// Removes the file behind `handle` (opened with DELETE) once it is closed:
// the very file that was checked, whatever its name leads to meanwhile.
bool RemoveOnClose(HANDLE handle) {
  FILE_DISPOSITION_INFO remove{TRUE};
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &remove, sizeof remove) != 0;
}

// The access list of the file being replaced, for its replacement: the
// permissions carry over, as the mode does on POSIX.
struct OldAccess {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  bool isProtected = false;
  ~OldAccess() {
    if (descriptor != nullptr) ::LocalFree(descriptor);
  }
};

void ReadOldAccess(HANDLE old, OldAccess& access) {
  if (::GetSecurityInfo(old, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                        &access.dacl, nullptr, &access.descriptor) != ERROR_SUCCESS) {
    access.descriptor = nullptr;
    access.dacl = nullptr;
    return;
  }
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (::GetSecurityDescriptorControl(access.descriptor, &control, &revision)) {
    access.isProtected = (control & SE_DACL_PROTECTED) != 0;
  }
}

DWORD CopyAccess(HANDLE file, const OldAccess& access) {
  if (access.descriptor == nullptr) return ERROR_SUCCESS;  // a new file, or none readable
  const SECURITY_INFORMATION what =
      DACL_SECURITY_INFORMATION | (access.isProtected ? PROTECTED_DACL_SECURITY_INFORMATION
                                                      : UNPROTECTED_DACL_SECURITY_INFORMATION);
  return ::SetSecurityInfo(file, SE_FILE_OBJECT, what, nullptr, nullptr, access.dacl, nullptr);
}

// The attributes a user may have given the old file that its replacement
// keeps (read-only is not among them: it keeps the file from being replaced).
constexpr DWORD kKeptAttributes =
    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The rename over the old file. A reader that has the old file open (a virus
// scanner, an editor) keeps it from being replaced for a moment: a few more
// tries, then the system's answer.
DWORD RenameOver(const std::wstring& from, const std::wstring& to, bool flush) {
  const DWORD flags = MOVEFILE_REPLACE_EXISTING | (flush ? MOVEFILE_WRITE_THROUGH : 0);
  DWORD error = ERROR_SUCCESS;
  for (int attempt = 0; attempt < 5; ++attempt) {
    if (::MoveFileExW(from.c_str(), to.c_str(), flags)) return ERROR_SUCCESS;
    error = ::GetLastError();
    if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) break;
    ::Sleep(20 * (attempt + 1));
  }
  return error;
}

}  // namespace

ReadOnlyFile::ReadOnlyFile(const std::string& path) : path_(path) {
  const std::optional<std::wstring> name = Utf8ToUtf16Path(path);
  if (!name) {
    status_ = NameIsNoFile();
  } else if (status_ = LookAt(*name); status_) {
    UniqueHandle file(::CreateFileW(name->c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    LARGE_INTEGER size{};
    if (!file.valid()) {
      status_ =
          FileStatus::FromSystemError(static_cast<int>(::GetLastError()), FileProblem::kReadError);
    } else if (status_ = CheckOpened(file.get()); !status_) {
      // replaced by something else since the look
    } else if (!::GetFileSizeEx(file.get(), &size)) {
      status_ =
          FileStatus::FromSystemError(static_cast<int>(::GetLastError()), FileProblem::kReadError);
    } else {
      size_ = static_cast<std::uint64_t>(size.QuadPart);
      handle_ = win32::FromHandle(file.release());
    }
  }
  ReportFileRefusal(path_, status_, FileUse::kRead);
}

ReadOnlyFile::~ReadOnlyFile() {
  if (handle_ != kNoHandle) ::CloseHandle(win32::ToHandle(handle_));
}

std::ptrdiff_t ReadOnlyFile::ReadSome(void* buffer, std::size_t size) {
  if (handle_ == kNoHandle) return -1;
  DWORD read = 0;
  if (!::ReadFile(win32::ToHandle(handle_), buffer,
                  static_cast<DWORD>(std::min(size, kMaxTransfer)), &read, nullptr)) {
    status_ =
        FileStatus::FromSystemError(static_cast<int>(::GetLastError()), FileProblem::kReadError);
    ReportFileRefusal(path_, status_, FileUse::kRead);
    return -1;
  }
  return static_cast<std::ptrdiff_t>(read);
}

std::ptrdiff_t ReadOnlyFile::ReadSomeAt(std::uint64_t offset, void* buffer, std::size_t size,
                                        int& error) const {
  // On a handle opened for synchronous use the offset travels in the
  // OVERLAPPED record and the call still waits for its bytes.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD read = 0;
  if (!::ReadFile(win32::ToHandle(handle_), buffer,
                  static_cast<DWORD>(std::min(size, kMaxTransfer)), &read, &at)) {
    const DWORD failed = ::GetLastError();
    if (failed == ERROR_HANDLE_EOF) return 0;
    error = static_cast<int>(failed);
    return -1;
  }
  return static_cast<std::ptrdiff_t>(read);
}

std::size_t RemoveStaleTemporaryFiles(const std::string& path) {
  const std::string folder = win32::FolderOf(path);
  const std::string prefix = win32::NameOf(path) + ".tmp-";
  const std::string below = folder == "." ? std::string() : folder + "\\";
  const std::optional<std::wstring> query = Utf8ToUtf16Path(below + prefix + "*");
  if (!query) return 0;
  WIN32_FIND_DATAW entry{};
  HANDLE search = ::FindFirstFileExW(query->c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                     nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return 0;
  std::size_t removed = 0;
  do {
    const std::optional<std::string> name = Utf16ToUtf8Path(entry.cFileName);
    if (!name || !IsTemporaryNameOf(*name, prefix) ||
        win32::TypeOfAttributes(entry.dwFileAttributes)) {
      continue;
    }
    const std::optional<std::wstring> candidate = Utf8ToUtf16Path(below + *name);
    if (!candidate) continue;
    // Unshared: refused while its writer (or anyone) still has it open. The
    // link itself, never what it leads to.
    UniqueHandle file(::CreateFileW(candidate->c_str(), GENERIC_READ | DELETE, 0, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.valid() || win32::TypeOfHandle(file.get())) continue;
    // Only what this user's writers leave: another's file is not ours to take.
    const win32::AccessCheck owner =
        win32::CheckAccess(file.get(), win32::Trust::kRunningUser, win32::Exposure::kChange);
    if (owner.problem == win32::AccessProblem::kWrongOwner ||
        owner.problem == win32::AccessProblem::kCannotRead) {
      continue;
    }
    if (RemoveOnClose(file.get())) ++removed;
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  return removed;
}

FileStatus AtomicReplaceFile(const std::string& path, std::span<const std::uint8_t> data,
                             const WriteFunction& write, Durability durability) {
  const bool flush = durability == Durability::kFlushed;
  const std::optional<std::wstring> target = Utf8ToUtf16Path(path);
  if (!target) return {FileProblem::kWriteError, ERROR_INVALID_NAME, FileType::kUnknown};

  DWORD attributes = FILE_ATTRIBUTE_NORMAL;
  OldAccess oldAccess;
  FileStatus refused = LookAt(*target);
  if (refused) {  // an old file: it must be one, and its attributes and access carry over
    UniqueHandle old(::CreateFileW(target->c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES, kShareAll,
                                   nullptr, OPEN_EXISTING, 0, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (old.valid() && (refused = CheckOpened(old.get()))) {
      if (::GetFileInformationByHandle(old.get(), &info) &&
          (info.dwFileAttributes & kKeptAttributes) != 0) {
        attributes = info.dwFileAttributes & kKeptAttributes;
      }
      ReadOldAccess(old.get(), oldAccess);
    }
  }
  if (refused.problem == FileProblem::kNotRegular) {
    ReportFileRefusal(path, refused, FileUse::kReplace);
    return refused;
  }

  RemoveStaleTemporaryFiles(path);
  std::wstring tempPath;
  DWORD error = ERROR_SUCCESS;
  UniqueHandle temp = CreateLockedTemporary(path, attributes, tempPath, error);
  if (!temp.valid()) {
    return FileStatus::FromSystemError(static_cast<int>(error), FileProblem::kWriteError);
  }

  int failure = 0;
  if (WriteAll(temp.get(), data, write, failure)) {
    if (const DWORD copied = CopyAccess(temp.get(), oldAccess); copied != ERROR_SUCCESS) {
      failure = static_cast<int>(copied);
    } else if (flush && !::FlushFileBuffers(temp.get())) {
      failure = static_cast<int>(::GetLastError());
    }
  }
  // Renamed while still open, so that no sweep can take the file between
  // its last write and the rename.
  if (failure == 0) failure = static_cast<int>(RenameOver(tempPath, *target, flush));
  if (failure != 0) RemoveOnClose(temp.get());
  temp.Close();
  if (failure != 0) return FileStatus::FromSystemError(failure, FileProblem::kWriteError);
  return FileStatus::Ok();
}

FileStatus FlushFileInPlace(const std::string& path) {
  const std::optional<std::wstring> name = Utf8ToUtf16Path(path);
  if (!name) return {FileProblem::kWriteError, ERROR_INVALID_NAME, FileType::kUnknown};
  if (FileStatus looked = LookAt(*name); looked.problem == FileProblem::kNotRegular) return looked;
  // FlushFileBuffers needs a handle that may write.
  UniqueHandle file(::CreateFileW(name->c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    return {FileProblem::kWriteError, static_cast<int>(::GetLastError()), FileType::kUnknown};
  }
  if (FileStatus opened = CheckOpened(file.get()); !opened) return opened;
  if (!::FlushFileBuffers(file.get())) {
    return {FileProblem::kWriteError, static_cast<int>(::GetLastError()), FileType::kUnknown};
  }
  // Windows offers programs no flush of a folder: the folder entry's
  // durability rests on MOVEFILE_WRITE_THROUGH where a replacement asked for
  // it, and on the file system's own log.
  return FileStatus::Ok();
}

}  // namespace kx::platform
