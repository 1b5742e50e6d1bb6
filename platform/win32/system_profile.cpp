#include "platform/system_profile.h"

#include "platform/win32/windows_api.h"

#include <cwchar>
#include <vector>

#include "platform/win32/utf16.h"

namespace kx::platform {
namespace {

// The profile functions take a bare file name for one in the Windows folder:
// every name goes to them in full.
std::wstring FullPath(const std::string& path) {
  const std::wstring name = Utf8ToUtf16(path);
  const DWORD needed = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return name;
  std::vector<wchar_t> full(needed + 1);
  const DWORD length = ::GetFullPathNameW(name.c_str(), needed + 1, full.data(), nullptr);
  if (length == 0 || length > needed) return name;
  return std::wstring(full.data(), length);
}

// The names that GetPrivateProfileStringW lists for a null section or key:
// each ended by a NUL, the list by one more.
std::vector<std::string> Names(const wchar_t* section, const std::string& path) {
  const std::wstring file = FullPath(path);
  std::vector<wchar_t> list(1024);
  for (;;) {
    const DWORD length = ::GetPrivateProfileStringW(section, nullptr, L"", list.data(),
                                                    static_cast<DWORD>(list.size()), file.c_str());
    if (length + 2 < list.size()) {  // cut short, it would be size - 2
      std::vector<std::string> names;
      for (const wchar_t* name = list.data(); *name != L'\0'; name += std::wcslen(name) + 1) {
        names.push_back(Utf16ToUtf8(name));
      }
      return names;
    }
    list.resize(list.size() * 2);
  }
}

}  // namespace

bool HaveSystemProfileFunctions() { return true; }

std::optional<std::string> SystemProfileString(const std::string& section, const std::string& key,
                                               const std::string& path) {
  // A line end cannot stand in a value, so a default of one tells a missing
  // key from an empty value.
  static constexpr wchar_t kMissing[] = L"\n";
  const std::wstring file = FullPath(path);
  std::vector<wchar_t> value(256);
  for (;;) {
    const DWORD length =
        ::GetPrivateProfileStringW(Utf8ToUtf16(section).c_str(), Utf8ToUtf16(key).c_str(), kMissing,
                                   value.data(), static_cast<DWORD>(value.size()), file.c_str());
    if (length + 1 < value.size()) {  // cut short, it would be size - 1
      const std::wstring_view read(value.data(), length);
      if (read == kMissing) return std::nullopt;
      return Utf16ToUtf8(read);
    }
    value.resize(value.size() * 2);
  }
}

std::uint32_t SystemProfileInt(const std::string& section, const std::string& key,
                               std::int32_t defaultValue, const std::string& path) {
  return ::GetPrivateProfileIntW(Utf8ToUtf16(section).c_str(), Utf8ToUtf16(key).c_str(),
                                 defaultValue, FullPath(path).c_str());
}

std::vector<std::string> SystemProfileSectionNames(const std::string& path) {
  return Names(nullptr, path);
}

std::vector<std::string> SystemProfileKeyNames(const std::string& section,
                                               const std::string& path) {
  return Names(Utf8ToUtf16(section).c_str(), path);
}

bool SystemWriteProfileString(const std::string& section, const std::string& key,
                              const std::string& value, const std::string& path) {
  return ::WritePrivateProfileStringW(Utf8ToUtf16(section).c_str(), Utf8ToUtf16(key).c_str(),
                                      Utf8ToUtf16(value).c_str(), FullPath(path).c_str()) != 0;
}

}  // namespace kx::platform
