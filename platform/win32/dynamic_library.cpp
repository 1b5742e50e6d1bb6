#include "platform/dynamic_library.h"

#include <windows.h>

#include <cwchar>
#include <optional>
#include <vector>

#include "platform/executable_name.h"
#include "platform/system_error.h"
#include "platform/win32/file_kind.h"
#include "platform/win32/utf16.h"

namespace kx::platform {
namespace {

HMODULE ModuleOf(void* module) { return static_cast<HMODULE>(module); }

// A name with a folder or a drive in it is a path; anything else is a bare
// file name that the system looks for in its places.
bool IsBareName(const std::string& name) { return name.find_first_of("/\\:") == std::string::npos; }

std::wstring ProgramFolder() {
  const std::optional<std::string> self = ExecutablePath();
  return self ? Utf8ToUtf16(win32::FolderOf(*self)) : std::wstring();
}

std::wstring SystemFolder() {
  wchar_t buffer[MAX_PATH];
  const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH);
  return length > 0 && length < MAX_PATH ? std::wstring(buffer, length) : std::wstring();
}

bool IsFile(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring FullPathOf(const std::wstring& path) {
  const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  return full;
}

std::string LoadedFileOf(HMODULE module, const std::string& fallback) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return fallback;
    if (length < buffer.size()) return Utf16ToUtf8(std::wstring_view(buffer.data(), length));
    buffer.resize(buffer.size() * 2);
  }
}

// The value of `field` in the string table of the version resource
// `resource`, in the resource's first language.
std::string VersionField(std::vector<unsigned char>& resource, const wchar_t* field) {
  struct Translation {
    WORD language;
    WORD codePage;
  };
  Translation* translations = nullptr;
  UINT size = 0;
  if (!::VerQueryValueW(resource.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void**>(&translations), &size) ||
      size < sizeof(Translation)) {
    return {};
  }
  wchar_t query[64];
  std::swprintf(query, sizeof query / sizeof query[0], L"\\StringFileInfo\\%04x%04x\\%ls",
                translations[0].language, translations[0].codePage, field);
  wchar_t* value = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(resource.data(), query, reinterpret_cast<void**>(&value), &length) ||
      value == nullptr) {
    return {};
  }
  return Utf16ToUtf8(std::wstring_view(value, ::wcsnlen(value, length)));
}

}  // namespace

DynamicLibrary::~DynamicLibrary() { ::FreeLibrary(ModuleOf(module_)); }

void* DynamicLibrary::Symbol(const char* name) const {
  return reinterpret_cast<void*>(::GetProcAddress(ModuleOf(module_), name));
}

std::string DynamicLibrary::InternalName() const {
  // The loaded module's own resource, not the file read again by its name:
  // the name may point at another file by now.
  const HRSRC found = ::FindResourceW(ModuleOf(module_), MAKEINTRESOURCEW(VS_VERSION_INFO),
                                      MAKEINTRESOURCEW(16) /* RT_VERSION */);
  if (found == nullptr) return {};
  const DWORD size = ::SizeofResource(ModuleOf(module_), found);
  const HGLOBAL loaded = ::LoadResource(ModuleOf(module_), found);
  const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
  if (bytes == nullptr || size == 0) return {};
  // VerQueryValueW works on a copy it may write to, as GetFileVersionInfoW
  // would have made.
  std::vector<unsigned char> copy(static_cast<const unsigned char*>(bytes),
                                  static_cast<const unsigned char*>(bytes) + size);
  copy.resize(copy.size() * 2);
  return VersionField(copy, L"InternalName");
}

LibraryOpening OpenDynamicLibrary(const std::string& name) {
  LibraryOpening opening;
  opening.path = name;
  const std::optional<std::wstring> wide = Utf8ToUtf16Path(name);
  if (!wide) {  // not UTF-8: it would name another file
    opening.problem = LibraryProblem::kCannotLoad;
    opening.error = SystemErrorText(ERROR_INVALID_NAME);
    return opening;
  }
  HMODULE module = nullptr;
  if (IsBareName(name)) {
    // Only the program's folder and the system folder: the default search
    // takes the working folder too, where anyone could put a library for a
    // program run as an administrator.
    const std::wstring& file = *wide;
    module = ::LoadLibraryExW(file.c_str(), nullptr,
                              LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
      const int error = LastSystemError();
      // A library that is there but does not load (a library it needs is
      // missing) fails with the same code as one that is not there at all:
      // the two folders say which it was.
      const std::wstring programFolder = ProgramFolder();
      const std::wstring systemFolder = SystemFolder();
      for (const std::wstring& folder : {programFolder, systemFolder}) {
        if (!folder.empty() && IsFile(folder + L"\\" + file)) {
          opening.problem = LibraryProblem::kCannotLoad;
          opening.path = Utf16ToUtf8(folder + L"\\" + file);
          opening.error = SystemErrorText(error);
          return opening;
        }
      }
      opening.problem = LibraryProblem::kNotFound;
      opening.searched = "the program's folder (" + Utf16ToUtf8(programFolder) +
                         ") nor in the system folder (" + Utf16ToUtf8(systemFolder) + ")";
      return opening;
    }
    opening.path = LoadedFileOf(module, name);
  } else {
    // The libraries it needs come from its own folder and the system folder,
    // never from the working folder; that search needs a full path.
    const std::wstring path = FullPathOf(*wide);
    module = ::LoadLibraryExW(path.c_str(), nullptr,
                              LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) {
      opening.problem = LibraryProblem::kCannotLoad;
      opening.error = SystemErrorText(LastSystemError());
      return opening;
    }
  }
  opening.library.reset(new DynamicLibrary(module, opening.path));
  return opening;
}

std::string SharedLibraryFileName(std::string_view base) { return std::string(base) + ".dll"; }

}  // namespace kx::platform
