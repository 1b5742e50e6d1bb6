/*
 * Sets up files, folders and links with given access for tests, and reads access lists back. SDDL
 * texts go through WithUser, which puts in the running user's SID, and then through Security,
 * which owns the converted descriptor. OthersMayWrite parses the SDDL from AccessListOf by hand.
 * Under Wine, where the Windows calls fall short, MakeFolderOpenToEveryone and SymbolicLink turn
 * paths into POSIX names with Wine's wine_get_unix_file_name. They then run chmod, ln or rm, and
 * poll for up to ten seconds until the change shows.
 */
#include "platform/testing/win32/file_setup.h"

#include "platform/win32/windows_api.h"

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

// Only an ME that ends an entry (";ME)") is replaced. For example, "(A;;FA;;;ME)" becomes
// "(A;;FA;;;S-1-5-…)". The search then resumes past the inserted SID. When RunningUserSid fails,
// the ME is simply dropped.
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
  // The attributes are filled only when the conversion succeeds. Otherwise get() is null and every
  // caller refuses to make the object rather than use default security.
  explicit Security(const std::string& dacl) {
    if (::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            WithUser(dacl).c_str(), SDDL_REVISION_1, &descriptor_, nullptr)) {
      attributes_ = {sizeof attributes_, descriptor_, FALSE};
    }
  }
  // The descriptor comes from the conversion call and goes back with LocalFree.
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

// Wine is recognised by ntdll exporting wine_get_version. Even then the result may be null if
// kernel32 lacks the name call.
UnixNameOf WineUnixName() {
  if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") == nullptr) {
    return nullptr;
  }
  // Through void*: GetProcAddress's type fits no function it finds.
  return reinterpret_cast<UnixNameOf>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
}

// Wine hands back a buffer from the process heap. It is copied, then freed. An empty result means
// failure to every caller.
std::string UnixName(UnixNameOf unixName, const std::string& path) {
  char* name = unixName(Utf8ToUtf16(path).c_str());
  if (name == nullptr) return {};
  std::string result(name);
  ::HeapFree(::GetProcessHeap(), 0, name);
  return result;
}

// Any reparse point counts as a link. A missing path gives false.
bool IsLink(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(Utf8ToUtf16(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

}  // namespace

bool MakeFileWithAccess(const std::string& path, const std::string& dacl, const std::string& text) {
  Security security(dacl);
  if (security.get() == nullptr) return false;
  // CREATE_NEW fails on an existing path, so the access list is always the one given, never an
  // older one.
  UniqueHandle file(::CreateFileW(Utf8ToUtf16(path).c_str(), GENERIC_WRITE, 0, security.get(),
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  // Empty text skips the write. Otherwise a single write must take every byte.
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

// Nullopt when the list cannot be read, and also when it cannot be turned into text. Both buffers
// are freed with LocalFree.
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
  // Entries "(A;flags;rights;;;who)": an allowing one for Everyone, the
  // Users or the Authenticated Users whose rights take writing in (full
  // control, generic or file writing, or a mask with FILE_WRITE_DATA).
  for (std::size_t open = dacl->find('('); open != std::string::npos;
       open = dacl->find('(', open + 1)) {
    const std::size_t close = dacl->find(')', open);
    if (close == std::string::npos) break;
    std::vector<std::string> fields;
    std::size_t from = open + 1;
    for (std::size_t semicolon; (semicolon = dacl->find(';', from)) < close; from = semicolon + 1) {
      fields.push_back(dacl->substr(from, semicolon - from));
    }
    fields.push_back(dacl->substr(from, close - from));
    // Deny entries and entries not of six fields are skipped.
    if (fields.size() != 6 || fields[0] != "A") continue;
    if (fields[5] != "WD" && fields[5] != "BU" && fields[5] != "AU") continue;
    const std::string& rights = fields[2];
    if (rights.starts_with("0x")) {
      // A hex mask is tested for the FILE_WRITE_DATA bit (0x2). For example, 0x1200a9 lacks it, so
      // it does not count.
      if (std::stoul(rights, nullptr, 16) & FILE_WRITE_DATA) return true;
    } else {
      for (const char* writing : {"FA", "GA", "FW", "GW"}) {
        // The codes are two letters each, so only even offsets are compared. In "GRGW", "GR" at 0
        // and "GW" at 2 are checked, and no pair straddling two codes is.
        for (std::size_t at = 0; at + 1 < rights.size(); at += 2) {
          if (rights.compare(at, 2, writing) == 0) return true;
        }
      }
    }
  }
  return false;
}

bool PermissionsAreIgnored() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  // GetTempFileNameW makes the file to reserve a unique name. It is deleted, so that CREATE_NEW
  // can make it again with the SYSTEM-only list.
  if (::GetTempPathW(MAX_PATH + 1, folder) == 0 ||
      ::GetTempFileNameW(folder, L"kxp", 0, name) == 0) {
    return false;
  }
  ::DeleteFileW(name);
  // Made for SYSTEM alone, and gone when the last handle closes (its maker
  // holds the access it asked for, whatever the new file's list says).
  Security onlySystem("D:P(A;;FA;;;SY)");
  UniqueHandle made(::CreateFileW(
      name, GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      onlySystem.get(), CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  // A file that cannot be made proves nothing, so the answer is false.
  if (!made.valid()) return false;
  // Opening a delete-on-close file again needs FILE_SHARE_DELETE, hence the share flags. If this
  // read open succeeds despite the list, permissions are ignored here.
  UniqueHandle read(::CreateFileW(name, GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return read.valid();
}

namespace {

// Starts a POSIX program under Wine (its handle never signals and it hands
// on no exit code: callers wait for what it does).
bool StartUnixProgram(std::wstring line) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // Both handles are closed at once, since the process can be neither waited on nor asked for its
  // code.
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started)) {
    return false;
  }
  ::CloseHandle(started.hProcess);
  ::CloseHandle(started.hThread);
  return true;
}

// Waits (ten seconds at most) until the name is a link or no longer is one.
bool AwaitLink(const std::string& link, bool present) {
  // At most 1000 looks, 10 ms apart, make the ten seconds.
  for (int look = 0; look < 1000 && IsLink(link) != present; ++look) ::Sleep(10);
  return IsLink(link) == present;
}

}  // namespace

bool MakeFolderOpenToEveryone(const std::string& path) {
  if (!MakeFolderWithAccess(path, "D:P(A;OICI;FA;;;WD)")) return false;
  // On Windows the list holds, and this is the result. Under Wine the umask may have cut it, so
  // chmod follows.
  if (OthersMayWrite(path)) return true;
  const UnixNameOf unixName = WineUnixName();
  if (unixName == nullptr) return false;
  const std::string unixPath = UnixName(unixName, path);
  if (unixPath.empty() ||
      !StartUnixProgram(L"/bin/chmod 0777 \"" + Utf8ToUtf16(unixPath) + L"\"")) {
    return false;
  }
  // chmod runs unwaited, so the list is polled, for at most ten seconds, until it reads open.
  for (int look = 0; look < 1000 && !OthersMayWrite(path); ++look) ::Sleep(10);
  return OthersMayWrite(path);
}

SymbolicLink::SymbolicLink(const std::string& target, const std::string& link, bool folder)
    : link_(link) {
  const DWORD flags =
      (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  // A link counts only when the name reads back as a reparse point.
  if (::CreateSymbolicLinkW(Utf8ToUtf16(link).c_str(), Utf8ToUtf16(target).c_str(), flags) &&
      IsLink(link)) {
    made_ = true;
    return;
  }
  const UnixNameOf unixName = WineUnixName();
  // The POSIX fallback is tried only for folder links under Wine.
  if (!folder || unixName == nullptr) return;
  // The link's folder exists, the link itself not yet: its POSIX name is the
  // folder's and the last part.
  const std::size_t slash = link.find_last_of("/\\");
  // A link "C:\\s\\to" gives the parent "C:\\s" and the last part "to". A bare name uses "." as
  // its parent.
  const std::string parent = slash == std::string::npos ? "." : link.substr(0, slash);
  const std::string unixTarget = UnixName(unixName, target);
  const std::string unixParent = UnixName(unixName, parent);
  if (unixTarget.empty() || unixParent.empty()) return;
  unixLink_ = unixParent + "/" + (slash == std::string::npos ? link : link.substr(slash + 1));
  if (StartUnixProgram(L"/bin/ln -s \"" + Utf8ToUtf16(unixTarget) + L"\" \"" +
                       Utf8ToUtf16(unixLink_) + L"\"")) {
    // made_ turns true only if the reparse point appears within ten seconds.
    made_ = AwaitLink(link, true);
  }
}

SymbolicLink::~SymbolicLink() {
  if (!made_) return;
  if (unixLink_.empty()) {
    // A folder link goes with RemoveDirectoryW, a file link with DeleteFileW;
    // neither touches what it leads to.
    const std::wstring name = Utf8ToUtf16(link_);
    // RemoveDirectoryW is tried first, and DeleteFileW only when it fails.
    if (!::RemoveDirectoryW(name.c_str())) ::DeleteFileW(name.c_str());
    return;
  }
  // Wine's own calls would follow the POSIX link and remove its target.
  if (StartUnixProgram(L"/bin/rm -f \"" + Utf8ToUtf16(unixLink_) + L"\"")) {
    // Waits, at most ten seconds, until the name no longer resolves.
    for (int look = 0;
         look < 1000 && ::GetFileAttributesW(Utf8ToUtf16(link_).c_str()) != INVALID_FILE_ATTRIBUTES;
         ++look) {
      ::Sleep(10);
    }
  }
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
