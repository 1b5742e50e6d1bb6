#include "platform/testing/win32/file_setup.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "platform/win32/unique_handle.h"
#include "platform/win32/utf16.h"

namespace kx::testing {
namespace {

using platform::Utf16ToUtf8;
using platform::Utf8ToUtf16;
using platform::win32::UniqueHandle;

std::wstring WithUser(const std::string& dacl) {
  std::wstring text = Utf8ToUtf16(dacl);
  const std::wstring me = Utf8ToUtf16(RunningUserSid());
  for (std::size_t at = text.find(L";ME)"); at != std::wstring::npos;
       at = text.find(L";ME)", at + me.size())) {
    text.replace(at + 1, 2, me);
  }
  return text;
}

// Security attributes from SDDL, freed with the object.
class Security {
 public:
  explicit Security(const std::string& dacl) {
    if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(WithUser(dacl).c_str(),
                                                               SDDL_REVISION_1, &descriptor_,
                                                               nullptr)) {
      attributes_ = {sizeof attributes_, descriptor_, FALSE};
    }
  }
  ~Security() {
    if (descriptor_ != nullptr) ::LocalFree(descriptor_);
  }
  SECURITY_ATTRIBUTES* get() { return descriptor_ ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

// Wine's own calls, when this runs under Wine.
using UnixNameOf = char* (*)(const wchar_t*);

UnixNameOf WineUnixName() {
  if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr) {
    return nullptr;
  }
  return reinterpret_cast<UnixNameOf>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
}

std::string UnixName(UnixNameOf unixName, const std::string& path) {
  char* name = unixName(Utf8ToUtf16(path).c_str());
  if (name == nullptr) return {};
  std::string result(name);
  ::HeapFree(::GetProcessHeap(), 0, name);
  return result;
}

bool IsLink(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(Utf8ToUtf16(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

bool MakeFileWithAccess(const std::string& path, const std::string& dacl, const std::string& text) {
  Security security(dacl);
  if (security.get() == nullptr) return false;
  UniqueHandle file(::CreateFileW(Utf8ToUtf16(path).c_str(), GENERIC_WRITE, 0, security.get(),
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  return file.valid() &&
         (text.empty() || (::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()),
                                       &written, nullptr) &&
                           written == text.size()));
}

bool MakeFolderWithAccess(const std::string& path, const std::string& dacl) {
  Security security(dacl);
  return security.get() != nullptr &&
         ::CreateDirectoryW(Utf8ToUtf16(path).c_str(), security.get()) != 0;
}

std::optional<std::string> AccessListOf(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::wstring name = Utf8ToUtf16(path);
  if (::GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  wchar_t* text = nullptr;
  std::optional<std::string> dacl;
  if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    dacl = Utf16ToUtf8(text);
    ::LocalFree(text);
  }
  ::LocalFree(descriptor);
  return dacl;
}

bool OthersMayWrite(const std::string& path) {
  const std::optional<std::string> dacl = AccessListOf(path);
  if (!dacl) return false;
  for (const char* who : {";;;WD)", ";;;BU)", ";;;AU)"}) {
    for (std::size_t at = dacl->find(who); at != std::string::npos; at = dacl->find(who, at + 1)) {
      const std::size_t open = dacl->rfind('(', at);
      const std::string entry = dacl->substr(open, at - open);
      if (entry.starts_with("(A;") &&
          (entry.find(";FA;") != std::string::npos || entry.find(";GA;") != std::string::npos ||
           entry.find(";FW;") != std::string::npos || entry.find(";GW;") != std::string::npos ||
           entry.find("0x1f01ff") != std::string::npos)) {
        return true;
      }
    }
  }
  return false;
}

bool PermissionsAreIgnored() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  if (::GetTempPathW(MAX_PATH + 1, folder) == 0 || ::GetTempFileNameW(folder, L"kxp", 0, name) == 0) {
    return false;
  }
  ::DeleteFileW(name);
  const std::string path = Utf16ToUtf8(name);
  if (!MakeFileWithAccess(path, "D:P(A;;FA;;;SY)")) return false;
  UniqueHandle file(::CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  const bool ignored = file.valid();
  file.Close();
  ::DeleteFileW(name);
  return ignored;
}

bool MakeSymbolicLink(const std::string& target, const std::string& link, bool folder) {
  const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) |
                      SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (::CreateSymbolicLinkW(Utf8ToUtf16(link).c_str(), Utf8ToUtf16(target).c_str(), flags) &&
      IsLink(link)) {
    return true;
  }
  const UnixNameOf unixName = WineUnixName();
  if (!folder || unixName == nullptr) return false;
  // The link's folder exists, the link itself not yet: its Unix name is the
  // folder's and the last part.
  const std::size_t slash = link.find_last_of("/\\");
  const std::string parent = slash == std::string::npos ? "." : link.substr(0, slash);
  const std::string unixTarget = UnixName(unixName, target);
  const std::string unixParent = UnixName(unixName, parent);
  if (unixTarget.empty() || unixParent.empty()) return false;
  const std::string unixLink =
      unixParent + "/" + (slash == std::string::npos ? link : link.substr(slash + 1));
  std::wstring line = L"/bin/ln -s \"" + Utf8ToUtf16(unixTarget) + L"\" \"" +
                      Utf8ToUtf16(unixLink) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
    return false;
  }
  ::WaitForSingleObject(started.hProcess, 60000);
  ::CloseHandle(started.hProcess);
  ::CloseHandle(started.hThread);
  // Wine does not hand on a Unix program's exit code: the link is looked for.
  for (int look = 0; look < 1000 && !IsLink(link); ++look) ::Sleep(1);
  return IsLink(link);
}

std::string RunningUserSid() {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
  UniqueHandle token(raw);
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
    return {};
  }
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
    return {};
  }
  std::string sid = Utf16ToUtf8(text);
  ::LocalFree(text);
  return sid;
}

}  // namespace kx::testing
