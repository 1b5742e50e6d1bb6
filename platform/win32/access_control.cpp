/*
 * Judges whether the owner and the access list of a file or folder keep it to the accounts a Trust
 * names, and builds access lists that do. CheckAccess reads the owner and the DACL, tests the
 * owner with Trusted, then walks the allow entries in LetsOthersIn. The compared SIDs are built
 * once into a static Identities on first use. An identity that could not be built stays empty and
 * matches nothing. PrivateSecurity turns SDDL text into a protected descriptor and frees it when
 * destroyed.
 */
#include "platform/win32/access_control.h"

#include <aclapi.h>
#include <sddl.h>

#include <vector>

#include "platform/win32/unique_handle.h"
#include "platform/win32/utf16.h"

namespace kx::platform::win32 {
namespace {

// A SID kept in its own bytes.
using SidBytes = std::vector<BYTE>;

SidBytes WellKnown(WELL_KNOWN_SID_TYPE type) {
  // No SID is larger than SECURITY_MAX_SID_SIZE. The vector is then cut to the size actually
  // written, and it is empty on failure.
  SidBytes sid(SECURITY_MAX_SID_SIZE);
  DWORD size = static_cast<DWORD>(sid.size());
  if (!::CreateWellKnownSid(type, nullptr, sid.data(), &size)) return {};
  sid.resize(size);
  return sid;
}

SidBytes FromString(const wchar_t* text) {
  PSID sid = nullptr;
  if (!::ConvertStringSidToSidW(text, &sid)) return {};
  const auto* bytes = static_cast<const BYTE*>(sid);
  // The SID is copied out so that its bytes outlive the LocalFree below.
  SidBytes copy(bytes, bytes + ::GetLengthSid(sid));
  ::LocalFree(sid);
  return copy;
}

SidBytes RunningUser() {
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
  UniqueHandle token(raw);
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
    return {};
  }
  const PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
  const auto* bytes = static_cast<const BYTE*>(sid);
  return SidBytes(bytes, bytes + ::GetLengthSid(sid));
}

struct Identities {
  SidBytes user = RunningUser();
  SidBytes system = WellKnown(WinLocalSystemSid);
  SidBytes administrators = WellKnown(WinBuiltinAdministratorsSid);
  SidBytes ownerRights = WellKnown(WinCreatorOwnerRightsSid);
  SidBytes trustedInstaller =
      FromString(L"S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464");
};

const Identities& Known() {
  // A function-local static: built on the first call, and its initialization is thread-safe in
  // C++11.
  static const Identities known;
  return known;
}

// An empty known SID never matches, so an identity that failed to build counts as untrusted.
bool Same(PSID sid, const SidBytes& known) {
  return !known.empty() && sid != nullptr && ::IsValidSid(sid) &&
         ::EqualSid(sid, const_cast<BYTE*>(known.data()));
}

bool Trusted(PSID sid, Trust trust) {
  const Identities& known = Known();
  // SYSTEM and the Administrators pass under either trust. Under kAdministrators, the running user
  // passes only while elevated.
  if (Same(sid, known.system) || Same(sid, known.administrators)) return true;
  switch (trust) {
    case Trust::kAdministrators:
      return Same(sid, known.trustedInstaller) ||
             (Same(sid, known.user) && RunningAsAdministrator());
    case Trust::kRunningUser:
      return Same(sid, known.user);
  }
  return false;
}

std::string AccountName(PSID sid) {
  wchar_t name[256];
  wchar_t domain[256];
  DWORD nameSize = 256;
  DWORD domainSize = 256;
  SID_NAME_USE use{};
  // Gives DOMAIN\name when a domain comes back. A failed lookup, including one where a name is too
  // long for the buffers, falls back to the SID's text form.
  if (::LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) {
    const std::string account = Utf16ToUtf8(name);
    return domainSize > 0 ? Utf16ToUtf8(domain) + "\\" + account : account;
  }
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(sid, &text)) return "an unknown account";
  std::string result = Utf16ToUtf8(text);
  ::LocalFree(text);
  return result;
}

// The rights that let someone change a folder's entries or its access list
// (generic rights included, as they stand in inheritable entries).
constexpr ACCESS_MASK kChangeRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD |
                                      DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                      GENERIC_ALL | MAXIMUM_ALLOWED;

// True when the access list lets anyone the trust does not name in as far as
// `exposure` says. A null list lets everyone in.
bool LetsOthersIn(PACL dacl, Trust trust, Exposure exposure) {
  if (dacl == nullptr) return true;
  ACL_SIZE_INFORMATION size{};
  if (!::GetAclInformation(dacl, &size, sizeof size, AclSizeInformation)) return true;
  // Under kAny every right counts. Under kChange only the change rights do.
  const ACCESS_MASK rights = exposure == Exposure::kAny ? ~ACCESS_MASK{0} : kChangeRights;
  for (DWORD i = 0; i < size.AceCount; ++i) {
    void* entry = nullptr;
    if (!::GetAce(dacl, i, &entry)) return true;
    const auto* header = static_cast<const ACE_HEADER*>(entry);
    if (header->AceFlags & INHERIT_ONLY_ACE) continue;  // for what is made inside, not for this
    // Deny entries can only take rights away, so passing over them never hides an opening.
    if (header->AceType == ACCESS_DENIED_ACE_TYPE) continue;
    if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) return true;  // conditional, object...: unknown
    const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
    const PSID sid = const_cast<DWORD*>(&allowed->SidStart);
    if ((allowed->Mask & rights) == 0) continue;
    // Owner-rights entries apply to the owner, whom CheckAccess has already judged.
    if (Trusted(sid, trust) || Same(sid, Known().ownerRights)) continue;
    return true;
  }
  // An access list with no entries lets no one in, so it gives false.
  return false;
}

std::wstring SidText(const SidBytes& sid) {
  wchar_t* text = nullptr;
  if (sid.empty() || !::ConvertSidToStringSidW(const_cast<BYTE*>(sid.data()), &text)) return {};
  std::wstring result(text);
  ::LocalFree(text);
  return result;
}

}  // namespace

// owner and dacl point into descriptor, so both are used before the LocalFree. The owner is judged
// first, so a wrong owner is reported even when the list is also open.
AccessCheck CheckAccess(HANDLE handle, Trust trust, Exposure exposure) {
  AccessCheck check;
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const DWORD error = ::GetSecurityInfo(handle, SE_FILE_OBJECT,
                                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                        &owner, nullptr, &dacl, nullptr, &descriptor);
  if (error != ERROR_SUCCESS) {
    check.problem = AccessProblem::kCannotRead;
    check.error = static_cast<int>(error);
    return check;
  }
  if (!Trusted(owner, trust)) {
    check.problem = AccessProblem::kWrongOwner;
    check.account = AccountName(owner);
  } else if (LetsOthersIn(dacl, trust, exposure)) {
    check.problem = AccessProblem::kOpenToOthers;
  }
  ::LocalFree(descriptor);
  return check;
}

bool RunningAsAdministrator() {
  const SidBytes& administrators = Known().administrators;
  BOOL member = FALSE;
  // A null token means the calling thread's effective token, so an administrator running
  // unelevated counts as false.
  return !administrators.empty() &&
         ::CheckTokenMembership(nullptr, const_cast<BYTE*>(administrators.data()), &member) &&
         member;
}

// "D:P" makes the list protected from inheritance, and OICI lets folder entries pass to files and
// subfolders. For example, an administrators' readable folder gets
// D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU).
PrivateSecurity::PrivateSecurity(Trust trust, bool folder, bool readable) {
  const std::wstring inherit = folder ? L"OICI" : L"";
  const auto allow = [&](const std::wstring& rights, const std::wstring& who) {
    return L"(A;" + inherit + L";" + rights + L";;;" + who + L")";
  };
  std::wstring sddl = L"D:P" + allow(L"FA", L"SY") + allow(L"FA", L"BA");
  if (trust == Trust::kRunningUser) {
    const std::wstring user = SidText(Known().user);
    // Without the user's SID, descriptor_ stays null, so attributes() gives null.
    if (user.empty()) return;
    sddl += allow(L"FA", user);
  } else if (readable) {
    sddl += allow(L"0x1200a9", L"BU");  // list and read, as every user may on POSIX (0755)
  }
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                              &descriptor_, nullptr)) {
    descriptor_ = nullptr;
    return;
  }
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = descriptor_;
  attributes_.bInheritHandle = FALSE;
}

// The descriptor came from the SDDL conversion and is freed with LocalFree.
PrivateSecurity::~PrivateSecurity() {
  if (descriptor_ != nullptr) ::LocalFree(descriptor_);
}

}  // namespace kx::platform::win32
