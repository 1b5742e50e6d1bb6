#include "platform/append_file.h"

#include <windows.h>

#include <algorithm>
#include <optional>

#include "platform/system_error.h"
#include "platform/win32/file_kind.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/utf16.h"

namespace kx::platform {
namespace {

using win32::TypeOfAttributes;
using win32::TypeOfHandle;
using win32::UniqueHandle;

const char* KindOf(FileType type) {
  switch (type) {
    case FileType::kSymbolicLink:
      return "it is a symbolic link (name the file itself)";
    case FileType::kFolder:
      return "it is a folder";
    case FileType::kFifo:
      return "it is a FIFO, not a regular file";
    case FileType::kSocket:
      return "it is a socket, not a regular file";
    case FileType::kCharacterDevice:
    case FileType::kBlockDevice:
      return "it is a device, not a regular file";
    default:
      return "it is not a regular file";
  }
}

// Why a name whose open failed with "not found" cannot be made: a missing
// folder, or a file where a folder of the path belongs.
std::string NotFoundCause(const std::wstring& path) {
  std::wstring folder = path;
  for (;;) {
    const std::size_t separator = folder.find_last_of(L"\\/");
    if (separator == std::wstring::npos || separator == 0) break;
    folder.resize(separator);
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) continue;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return "a name on its path is not a folder";
    break;
  }
  return "its folder does not exist";
}

std::string CauseOf(int error, const std::wstring& path) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:  // a name through a file ("plain/x") may read as this
    case ERROR_DIRECTORY:
      return NotFoundCause(path);
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return "permission denied";
    default:
      return SystemErrorText(error);
  }
}

// What stands at the name when it is no regular file.
std::optional<FileType> TypeAt(const std::wstring& name) {
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return TypeOfAttributes(attributes);
}

}  // namespace

std::unique_ptr<AppendFile> AppendFile::Open(const std::string& path, std::string& cause) {
  const std::optional<std::wstring> name = Utf8ToUtf16Path(path);
  if (!name) {
    cause = SystemErrorText(ERROR_INVALID_NAME);  // not UTF-8: it would name another file
    return nullptr;
  }
  // Opening a device can act on it ("COM1"): refused by its name, unopened.
  if (win32::IsDeviceName(*name)) {
    cause = KindOf(FileType::kCharacterDevice);
    return nullptr;
  }
  if (const std::optional<FileType> type = TypeAt(*name)) {
    cause = KindOf(*type);
    return nullptr;
  }
  // Appending only: each write goes to the end, also when another process
  // appends too. A link put at the name meanwhile is opened itself, never
  // followed, and refused below.
  UniqueHandle file(::CreateFileW(name->c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr));
  if (!file.valid()) {
    const int error = LastSystemError();
    // A folder is refused by the open too (access denied): say what it is.
    const std::optional<FileType> type = TypeAt(*name);
    cause = type ? KindOf(*type) : CauseOf(error, *name);
    return nullptr;
  }
  if (const std::optional<FileType> type = TypeOfHandle(file.get())) {
    cause = KindOf(*type);
    return nullptr;
  }
  return std::unique_ptr<AppendFile>(new AppendFile(win32::FromHandle(file.release())));
}

AppendFile::~AppendFile() { ::CloseHandle(win32::ToHandle(handle_)); }

bool AppendFile::Append(std::string_view text, std::string& cause) {
  const HANDLE file = win32::ToHandle(handle_);
  for (std::size_t done = 0; done < text.size();) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, text.data() + done, piece, &written, nullptr)) {
      cause = SystemErrorText(LastSystemError());
      return false;
    }
    if (written == 0) {
      cause = "nothing could be written";
      return false;
    }
    done += written;
  }
  return true;
}

}  // namespace kx::platform
