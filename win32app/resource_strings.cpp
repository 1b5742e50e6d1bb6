#include "win32app/resource_strings.h"

#include "platform/environment.h"
#include "res/user_language.h"
#include "win32app/resource.h"

namespace kx::win32app {
namespace {

// String resources come in blocks of 16, block n + 1 holding ids 16n to
// 16n + 15, each a length and that many UTF-16 units.
LPCWSTR StringBlock(int id) { return MAKEINTRESOURCEW(id / 16 + 1); }

}  // namespace

LANGID ResourceLanguage(Language language) {
  return language == Language::kJapanese ? MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT)
                                         : MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
}

Language SystemPickedLanguage(HINSTANCE module) {
  // Resource handles point at the resource directory's entries, so the block
  // the system picks is the Japanese one exactly when both handles agree.
  const HRSRC picked = FindResourceW(module, StringBlock(IDS_ABOUTBOX), RT_STRING);
  const HRSRC japanese = FindResourceExW(module, RT_STRING, StringBlock(IDS_ABOUTBOX),
                                         ResourceLanguage(Language::kJapanese));
  return picked != nullptr && picked == japanese ? Language::kJapanese : Language::kEnglish;
}

std::optional<Language> ForcedLanguage() {
  const std::optional<std::string> value = platform::EnvironmentVariable("KX_LANG");
  if (!value) return std::nullopt;
  return ParseLanguage(*value);
}

Language DialogLanguage(HINSTANCE module) {
  if (const auto forced = ForcedLanguage()) return *forced;
  return SystemPickedLanguage(module);
}

std::wstring LoadResourceString(HINSTANCE module, int id, Language language) {
  if (id < 0 || id > 0xFFFF) return {};
  const HRSRC block =
      FindResourceExW(module, RT_STRING, StringBlock(id), ResourceLanguage(language));
  if (block == nullptr) return {};
  const HGLOBAL loaded = LoadResource(module, block);
  const auto* entry = static_cast<const WCHAR*>(LockResource(loaded));
  const DWORD units = SizeofResource(module, block) / sizeof(WCHAR);
  if (entry == nullptr) return {};
  DWORD at = 0;
  for (int index = 0; index < id % 16; ++index) {
    if (at >= units) return {};
    at += 1 + entry[at];
  }
  if (at >= units || at + 1 + entry[at] > units) return {};
  return std::wstring(entry + at + 1, entry[at]);
}

}  // namespace kx::win32app
