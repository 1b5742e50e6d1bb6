#include "platform/append_file.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "platform/system_error.h"
#include "platform/win32/utf16.h"

namespace kx::platform {
namespace {

constexpr const char* kLink = "it is a symbolic link (name the file itself)";
constexpr const char* kFolder = "it is a folder";
constexpr const char* kDevice = "it is a device, not a regular file";

// True when `path` names a device rather than a file: the device namespace
// ("\\.\COM1", "\\.\pipe\name"), or a name that Windows takes for a device
// in whatever folder it stands ("CON", "nul.txt", "COM1 .log"). Opening
// some devices acts on them, so they are refused by name, before any open.
bool NamesDevice(const std::wstring& path) {
  if (path.rfind(L"\\\\.\\", 0) == 0 || path.rfind(L"//./", 0) == 0) return true;
  const std::size_t slash = path.find_last_of(L"\\/:");
  std::wstring base = path.substr(slash == std::wstring::npos ? 0 : slash + 1);
  base = base.substr(0, base.find(L'.'));
  while (!base.empty() && base.back() == L' ') base.pop_back();
  for (wchar_t& c : base) c = static_cast<wchar_t>(std::towupper(c));
  for (const wchar_t* name : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
    if (base == name) return true;
  }
  return base.size() == 4 && (base.rfind(L"COM", 0) == 0 || base.rfind(L"LPT", 0) == 0) &&
         ((base[3] >= L'1' && base[3] <= L'9') || base[3] == L'\u00B9' || base[3] == L'\u00B2' ||
          base[3] == L'\u00B3');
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
    case ERROR_DIRECTORY:
      return NotFoundCause(path);
    case ERROR_ACCESS_DENIED:
      return "permission denied";
    default:
      return SystemErrorText(error);
  }
}

// What stands at the name, when it is no regular file; null for a regular
// file or none at all.
const char* NotRegularKind(DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES) return nullptr;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return kLink;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return kFolder;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return kDevice;
  return nullptr;
}

}  // namespace

std::unique_ptr<AppendFile> AppendFile::Open(const std::string& path, std::string& cause) {
  const std::wstring name = Utf8ToUtf16(path);
  if (NamesDevice(name)) {
    cause = kDevice;
    return nullptr;
  }
  if (const char* kind = NotRegularKind(::GetFileAttributesW(name.c_str()))) {
    cause = kind;
    return nullptr;
  }
  // Appending only: each write goes to the end, also when another process
  // appends too. The link itself is opened, never followed, should one have
  // been put at the name meanwhile.
  const HANDLE file =
      ::CreateFileW(name.c_str(), FILE_APPEND_DATA | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const int error = LastSystemError();
    // A folder is refused by the open too (access denied): say what it is.
    const char* kind = NotRegularKind(::GetFileAttributesW(name.c_str()));
    cause = kind != nullptr ? kind : CauseOf(error, name);
    return nullptr;
  }
  BY_HANDLE_FILE_INFORMATION opened{};
  const char* kind = nullptr;
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    kind = kDevice;
  } else if (!::GetFileInformationByHandle(file, &opened)) {
    cause = SystemErrorText(LastSystemError());
    ::CloseHandle(file);
    return nullptr;
  } else {
    kind = NotRegularKind(opened.dwFileAttributes);
  }
  if (kind != nullptr) {
    cause = kind;
    ::CloseHandle(file);
    return nullptr;
  }
  return std::unique_ptr<AppendFile>(new AppendFile(reinterpret_cast<NativeHandle>(file)));
}

AppendFile::~AppendFile() { ::CloseHandle(reinterpret_cast<HANDLE>(handle_)); }

bool AppendFile::Append(std::string_view text, std::string& cause) {
  const HANDLE file = reinterpret_cast<HANDLE>(handle_);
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
