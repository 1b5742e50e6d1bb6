/*
 * Maps Windows error codes for the platform layer. SystemErrorText turns a code into words that
 * fit inside a sentence. FileStatus::FromSystemError sorts codes into the file problems callers
 * branch on. The fixed codes for invalid argument and disk full are handed out as plain ints.
 */
#include "platform/system_error.h"

#include "platform/win32/windows_api.h"

#include "platform/file_problem.h"
#include "platform/win32/utf16.h"

namespace kx::platform {

int LastSystemError() { return static_cast<int>(::GetLastError()); }

std::string SystemErrorText(int error) {
  wchar_t* text = nullptr;
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text, so the pointer's address
  // goes in cast as the buffer and the text goes back through LocalFree.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string words;
  if (length > 0 && text != nullptr) words = Utf16ToUtf8(std::wstring_view(text, length));
  if (text != nullptr) ::LocalFree(text);
  // The system's texts are sentences ending in ".\r\n"; ours are put inside
  // other sentences, as the POSIX texts are.
  while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' ||
                            words.back() == '.')) {
    words.pop_back();
  }
  // A code without system text is printed as unsigned decimal, e.g. 0x2345678 gives "error
  // 36984440".
  return words.empty() ? "error " + std::to_string(static_cast<unsigned long>(error)) : words;
}

bool IsPermissionError(int error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_PRIVILEGE_NOT_HELD;
}

int InvalidArgumentError() { return ERROR_INVALID_PARAMETER; }

int DiskFullError() { return ERROR_DISK_FULL; }

FileStatus FileStatus::FromSystemError(int error, FileProblem otherwise) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:  // a name through a file ("plain/x") may read as this
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
    case ERROR_INVALID_DRIVE:
      return {FileProblem::kNotFound, error, FileType::kUnknown};
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return {FileProblem::kPermission, error, FileType::kUnknown};
    // Every other code keeps the caller's `otherwise`; the type stays kUnknown in each case.
    default:
      return {otherwise, error, FileType::kUnknown};
  }
}

}  // namespace kx::platform
