// Who owns a file or folder and who else may use it: the Windows side of the
// checks that keep other users away from our locks (owners and access
// control lists where POSIX has uids and permission bits).
#pragma once

#include "platform/win32/windows_api.h"

#include <optional>
#include <string>

namespace kx::platform::win32 {

// Whose an object must be, and whom its access list may let in besides.
enum class Trust {
  kAdministrators,  // SYSTEM, the Administrators group (and TrustedInstaller); the
                    // running user too when it is an administrator
  kRunningUser,     // the running user (its account, or its token's default owner)
                    // and SYSTEM and the Administrators, who may take anything anyway
};

enum class AccessProblem {
  kNone,
  kWrongOwner,    // owned by someone the trust does not name
  kOpenToOthers,  // the access list lets someone else in as far as `access` says
  kCannotRead,    // the owner or the access list could not be read (error)
};

struct AccessCheck {
  AccessProblem problem = AccessProblem::kNone;
  int error = 0;        // kCannotRead: the system's error code
  std::string account;  // kWrongOwner: the owner's account name (or its SID)
};

// Which rights, granted to anyone the trust does not name, make an object
// open to others.
enum class Exposure {
  kChange,  // changing what the object holds: for folders (adding, removing,
            // renaming entries) and their access lists
  kAny,     // any access at all: for lock files, which others could open and hold
};

// Checks the owner and the access list of the object behind `handle` (opened
// with READ_CONTROL).
AccessCheck CheckAccess(HANDLE handle, Trust trust, Exposure exposure);

// True when the running process is an administrator now (elevated): the
// one who may make the system-wide lock folder.
bool RunningAsAdministrator();

// Security attributes for an object only the trusted may use: a protected
// access list that gives full control to the trusted alone (for folders:
// `readable` lets every user list it too, as POSIX mode 0755 does).
class PrivateSecurity {
 public:
  PrivateSecurity(Trust trust, bool folder, bool readable);
  ~PrivateSecurity();
  PrivateSecurity(const PrivateSecurity&) = delete;
  PrivateSecurity& operator=(const PrivateSecurity&) = delete;

  // Null when the descriptor could not be made: the object then gets the
  // folder's inherited access, and the check after opening judges it.
  SECURITY_ATTRIBUTES* attributes() { return descriptor_ ? &attributes_ : nullptr; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
  SECURITY_ATTRIBUTES attributes_{};
};

}  // namespace kx::platform::win32
