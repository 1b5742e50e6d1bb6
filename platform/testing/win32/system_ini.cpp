#include "platform/testing/system_ini.h"

#include <windows.h>

#include "platform/win32/utf16.h"

namespace kx::testing {
namespace {

// A profile call's text into a buffer that grows until it holds all of it:
// the calls cut a text short without saying so, two characters under the
// size for lists.
template <typename Call>
std::wstring Whole(Call call) {
  for (DWORD size = 4096;; size *= 2) {
    std::wstring buffer(size, L'\0');
    const DWORD length = call(buffer.data(), size);
    if (length + 2 < size) return buffer.substr(0, length);
  }
}

// The names of a "name\0name\0\0" list.
std::vector<std::wstring> Names(const std::wstring& list) {
  std::vector<std::wstring> names;
  for (std::size_t from = 0; from < list.size();) {
    const std::size_t end = list.find(L'\0', from);
    const std::wstring name = list.substr(from, end - from);
    if (!name.empty()) names.push_back(name);
    if (end == std::wstring::npos) break;
    from = end + 1;
  }
  return names;
}

}  // namespace

std::optional<std::vector<SystemIniEntry>> SystemIniEntries(const std::string& path) {
  // A name without a folder would be looked for in the Windows folder.
  const std::wstring name = platform::Utf8ToUtf16(path);
  std::wstring file(MAX_PATH, L'\0');
  const DWORD length = ::GetFullPathNameW(name.c_str(), MAX_PATH, file.data(), nullptr);
  file.resize(length > 0 && length < MAX_PATH ? length : 0);
  if (file.empty()) file = name;

  std::vector<SystemIniEntry> entries;
  const std::wstring sections = Whole([&](wchar_t* buffer, DWORD size) {
    return ::GetPrivateProfileSectionNamesW(buffer, size, file.c_str());
  });
  for (const std::wstring& section : Names(sections)) {
    const std::wstring keys = Whole([&](wchar_t* buffer, DWORD size) {
      return ::GetPrivateProfileStringW(section.c_str(), nullptr, L"", buffer, size, file.c_str());
    });
    for (const std::wstring& key : Names(keys)) {
      const std::wstring value = Whole([&](wchar_t* buffer, DWORD size) {
        return ::GetPrivateProfileStringW(section.c_str(), key.c_str(), L"", buffer, size,
                                          file.c_str());
      });
      entries.push_back({platform::Utf16ToUtf8(section), platform::Utf16ToUtf8(key),
                         platform::Utf16ToUtf8(value)});
    }
  }
  return entries;
}

}  // namespace kx::testing
