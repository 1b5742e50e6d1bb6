#include "platform/win32/file_kind.h"

#include <vector>

namespace kx::platform::win32 {

std::optional<FileType> TypeOfAttributes(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FileType::kSymbolicLink;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileType::kFolder;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return FileType::kCharacterDevice;
  return std::nullopt;
}

std::optional<FileType> TypeOfHandle(HANDLE handle) {
  switch (::GetFileType(handle)) {
    case FILE_TYPE_DISK:
      break;
    case FILE_TYPE_CHAR:
      return FileType::kCharacterDevice;
    case FILE_TYPE_PIPE:
      return FileType::kFifo;
    default:
      return FileType::kOther;
  }
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!::GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag)) {
    return FileType::kUnknown;
  }
  return TypeOfAttributes(tag.FileAttributes);
}

bool IsDeviceName(const std::wstring& path) {
  const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return false;  // the open that follows says what is wrong
  std::vector<wchar_t> full(needed + 1);
  const DWORD length = ::GetFullPathNameW(path.c_str(), needed + 1, full.data(), nullptr);
  if (length == 0 || length > needed) return false;
  const std::wstring_view name(full.data(), length);
  return name.starts_with(L"\\\\.\\") || name.starts_with(L"\\\\?\\GLOBALROOT");
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash == std::string::npos) return ".";
  if (slash == 0) return path.substr(0, 1);
  if (slash == 2 && path[1] == ':') return path.substr(0, 3);  // "C:\x": the drive's top folder
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace kx::platform::win32
