#include "platform/record_file.h"
#include "platform/record_line.h"

#include "platform/win32/file_kind.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/utf16.h"
#include "platform/win32/windows_api.h"

#include <string>

namespace kx::platform {
namespace {

using win32::UniqueHandle;

// Readers and appenders lock this one byte far beyond any history's end
// rather than the data: a Windows lock on a range keeps other handles from
// reading it, and readers must reach every line but one being written.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

AppendStatus Problem(AppendProblem problem, DWORD error = 0) {
  return {problem, static_cast<int>(error)};
}

bool LockRecords(HANDLE file, bool exclusive) {
  OVERLAPPED at{};
  at.OffsetHigh = kLockOffsetHigh;
  return LockFileEx(file, exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0, 0, 1, 0, &at) != 0;
}

// Opens without following a reparse point (a symbolic link or junction)
// and checks what was opened. A device name and a folder are refused before
// they are opened: opening a device can act on it.
AppendStatus OpenForAppend(const std::string& path, UniqueHandle& file) {
  // A name that is not UTF-8 would name another file, with its bytes replaced.
  const std::optional<std::wstring> wide = Utf8ToUtf16Path(path);
  if (!wide) return Problem(AppendProblem::kCannotOpen, ERROR_INVALID_NAME);
  const std::wstring& name = *wide;
  if (win32::IsDeviceName(name)) return Problem(AppendProblem::kNotRegular);
  const DWORD named = GetFileAttributesW(name.c_str());
  if (named != INVALID_FILE_ATTRIBUTES) {
    if (named & FILE_ATTRIBUTE_REPARSE_POINT) return Problem(AppendProblem::kLink);
    if (named & FILE_ATTRIBUTE_DIRECTORY) return Problem(AppendProblem::kNotRegular);
  }
  file = UniqueHandle(CreateFileW(name.c_str(), FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file.valid()) return Problem(AppendProblem::kCannotOpen, GetLastError());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file.get(), &info)) {
    return Problem(AppendProblem::kCannotOpen, GetLastError());
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return Problem(AppendProblem::kLink);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      GetFileType(file.get()) != FILE_TYPE_DISK) {
    return Problem(AppendProblem::kNotRegular);
  }
  if (info.nNumberOfLinks > 1) return Problem(AppendProblem::kSeveralNames);
  return {};
}

}  // namespace

AppendStatus ProbeRecordFile(const std::string& path) {
  UniqueHandle file;
  return OpenForAppend(path, file);
}

AppendStatus AppendRecordLine(const std::string& path, std::string_view line) {
  if (!IsRecordLine(line)) {
    return Problem(AppendProblem::kWriteError, ERROR_INVALID_PARAMETER);
  }
  UniqueHandle file;
  if (const AppendStatus opened = OpenForAppend(path, file); !opened) return opened;
  if (!LockRecords(file.get(), true)) return Problem(AppendProblem::kCannotLock, GetLastError());

  bool endMissing = false;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>((size.QuadPart - 1) & 0xFFFFFFFF);
    at.OffsetHigh = static_cast<DWORD>((size.QuadPart - 1) >> 32);
    char last = '\n';
    DWORD read = 0;
    endMissing = ReadFile(file.get(), &last, 1, &read, &at) && read == 1 && last != '\n';
  }
  const std::string text = RecordLineBytes(line, !endMissing);

  // A handle with append access only writes at the file's end.
  for (std::size_t done = 0; done < text.size();) {
    DWORD written = 0;
    if (!WriteFile(file.get(), text.data() + done, static_cast<DWORD>(text.size() - done), &written,
                   nullptr)) {
      return Problem(AppendProblem::kWriteError, GetLastError());
    }
    if (written == 0) return Problem(AppendProblem::kWriteError);
    done += written;
  }
  if (!FlushFileBuffers(file.get())) return Problem(AppendProblem::kFlushError, GetLastError());
  return {};
}

FileStatus ReadRecordFile(const std::string& path, std::string& contents) {
  const std::optional<std::wstring> wide = Utf8ToUtf16Path(path);
  if (!wide) return {FileProblem::kNotFound, ERROR_INVALID_NAME};
  const std::wstring& name = *wide;
  if (win32::IsDeviceName(name)) return FileStatus::NotRegular(FileType::kCharacterDevice);
  UniqueHandle file(CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return {FileProblem::kNotFound, static_cast<int>(error)};
    }
    if (error == ERROR_ACCESS_DENIED) return {FileProblem::kPermission, static_cast<int>(error)};
    return {FileProblem::kReadError, static_cast<int>(error)};
  }
  if (GetFileType(file.get()) != FILE_TYPE_DISK) return FileStatus::NotRegular(win32::TypeOfHandle(file.get()).value_or(FileType::kOther));
  if (!LockRecords(file.get(), false)) {
    return {FileProblem::kReadError, static_cast<int>(GetLastError())};
  }
  std::string text;
  char chunk[65536];
  for (;;) {
    DWORD read = 0;
    if (!ReadFile(file.get(), chunk, sizeof chunk, &read, nullptr)) {
      return {FileProblem::kReadError, static_cast<int>(GetLastError())};
    }
    if (read == 0) break;
    text.append(chunk, read);
  }
  contents = std::move(text);
  return FileStatus::Ok();
}

}  // namespace kx::platform
