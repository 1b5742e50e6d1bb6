#include "platform/state_folder.h"

#include "platform/win32/windows_api.h"
// Known folders need windows.h first.
#include <knownfolders.h>
#include <shlobj.h>

#include <string>

#include "platform/system_error.h"
#include "platform/win32/utf16.h"

namespace kx::platform {

StateFolder ChooseStateFolder(const StateFolderFacts& facts, const std::string& program) {
  if (facts.programData.empty()) return {{}, true, "the ProgramData folder is not known"};
  std::string path = facts.programData;
  if (path.back() != '\\' && path.back() != '/') path += '\\';
  return {path + program, true, {}};
}

StateFolderFacts CurrentStateFolderFacts() {
  StateFolderFacts facts;
  facts.administrator = true;  // not asked: every user shares ProgramData
  PWSTR known = nullptr;
  // A name that does not convert is not taken: with a character replaced it
  // would name another folder.
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &known)) && known) {
    facts.programData = Utf16ToUtf8Path(known).value_or(std::string());
  }
  CoTaskMemFree(known);
  if (facts.programData.empty()) {
    wchar_t value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"ProgramData", value, MAX_PATH);
    if (length > 0 && length < MAX_PATH) {
      facts.programData = Utf16ToUtf8Path(std::wstring_view(value, length)).value_or(std::string());
    }
  }
  return facts;
}

std::string MakeStateFolder(const StateFolder& folder) {
  if (folder.path.empty()) return folder.problem;
  // The folder takes the access rules of ProgramData: users may make it and
  // read everything in it; each owns the files they make.
  const std::optional<std::wstring> name = Utf8ToUtf16Path(folder.path);
  if (!name) {
    return "cannot make the folder " + folder.path + ": " + SystemErrorText(ERROR_INVALID_NAME);
  }
  const std::wstring& path = *name;
  for (std::size_t end = 1; end <= path.size(); ++end) {
    if (end < path.size() && path[end] != L'\\' && path[end] != L'/') continue;
    const std::wstring step = path.substr(0, end);
    if (step.size() == 2 && step[1] == L':') continue;  // a drive
    if (CreateDirectoryW(step.c_str(), nullptr)) continue;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS) continue;
    return "cannot make the folder " + Utf16ToUtf8(step) + ": " +
           SystemErrorText(static_cast<int>(error));
  }
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return folder.path + " is not a folder";
  }
  return {};
}

}  // namespace kx::platform
