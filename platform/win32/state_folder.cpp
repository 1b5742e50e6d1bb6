#include "platform/state_folder.h"

#include <knownfolders.h>
#include <shlobj.h>
#include <windows.h>

#include <string>

namespace kx::platform {
namespace {

std::string ToUtf8(const wchar_t* text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string out(static_cast<std::size_t>(bytes - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), bytes, nullptr, nullptr);
  return out;
}

std::wstring ToWide(const std::string& text) {
  const int count = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  if (count <= 1) return {};
  std::wstring out(static_cast<std::size_t>(count - 1), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), count);
  return out;
}

std::string ErrorText(DWORD error) { return "Windows error " + std::to_string(error); }

}  // namespace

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
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &known)) && known) {
    facts.programData = ToUtf8(known);
  }
  CoTaskMemFree(known);
  if (facts.programData.empty()) {
    wchar_t value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableW(L"ProgramData", value, MAX_PATH);
    if (length > 0 && length < MAX_PATH) facts.programData = ToUtf8(value);
  }
  return facts;
}

std::string MakeStateFolder(const StateFolder& folder) {
  if (folder.path.empty()) return folder.problem;
  // The folder takes the access rules of ProgramData: users may make it and
  // read everything in it; each owns the files they make.
  const std::wstring path = ToWide(folder.path);
  for (std::size_t end = 1; end <= path.size(); ++end) {
    if (end < path.size() && path[end] != L'\\' && path[end] != L'/') continue;
    const std::wstring step = path.substr(0, end);
    if (step.size() == 2 && step[1] == L':') continue;  // a drive
    if (CreateDirectoryW(step.c_str(), nullptr)) continue;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS) continue;
    return "cannot make the folder " + ToUtf8(step.c_str()) + ": " + ErrorText(error);
  }
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return folder.path + " is not a folder";
  }
  return {};
}

}  // namespace kx::platform
