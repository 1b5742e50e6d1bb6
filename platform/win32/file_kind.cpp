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

namespace {

// What the system makes of the name: a path in the device namespace.
bool ResolvesToDevice(const std::wstring& path) {
  const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return false;  // the open that follows says what is wrong
  std::vector<wchar_t> full(needed + 1);
  const DWORD length = ::GetFullPathNameW(path.c_str(), needed + 1, full.data(), nullptr);
  if (length == 0 || length > needed) return false;
  const std::wstring_view name(full.data(), length);
  return name.starts_with(L"\\\\.\\") || name.starts_with(L"\\\\?\\GLOBALROOT");
}

// Whether the last name of `path` is one that Windows has reserved for a
// device in every folder, whatever follows a dot and with spaces before it
// ("CON", "nul.txt", "COM1 .log"), or a console's name ("CONIN$"). Not
// every version of Windows still takes each of these forms for a device,
// nor does the path resolution above report every one; all are refused
// alike, since none is a name for a file of ours.
bool HasReservedName(std::wstring_view path) {
  const std::size_t separator = path.find_last_of(L"\\/:");
  std::wstring_view base = separator == std::wstring_view::npos ? path : path.substr(separator + 1);
  base = base.substr(0, base.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
  std::wstring upper(base);
  for (wchar_t& c : upper) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  for (const wchar_t* name : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (upper == name) return true;
  }
  if (upper.size() != 4 || !(upper.starts_with(L"COM") || upper.starts_with(L"LPT"))) return false;
  const wchar_t number = upper[3];
  return (number >= L'1' && number <= L'9') || number == L'\u00B9' || number == L'\u00B2' ||
         number == L'\u00B3';
}

}  // namespace

bool IsDeviceName(const std::wstring& path) {
  return ResolvesToDevice(path) || HasReservedName(path);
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
