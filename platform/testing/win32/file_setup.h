// Test support (Windows): files and folders with a given access list, and
// symbolic links, for the tests of what the platform layer refuses.
#pragma once

#include <optional>
#include <string>

namespace kx::testing {

// Makes the file (with `text`) or the folder at `path` with the access list
// of the SDDL text `dacl` ("D:P(A;;FA;;;SY)..."; "ME" stands for the running
// user's SID). False when it could not be made.
bool MakeFileWithAccess(const std::string& path, const std::string& dacl,
                        const std::string& text = "");
bool MakeFolderWithAccess(const std::string& path, const std::string& dacl);

// The access list of `path` as SDDL ("D:..."); nullopt when it cannot be read.
std::optional<std::string> AccessListOf(const std::string& path);

// True when `path`'s access list lets Everyone or the Users write to it:
// whether the system kept an open access list that a test gave (Wine keeps
// access lists as POSIX permission bits, which its umask cuts).
bool OthersMayWrite(const std::string& path);

// Makes the folder at `path` with an access list that lets everyone change
// it. Under Wine, which keeps access lists as permission bits and cuts them
// with its umask, the bits are set with chmod. True when the folder is made
// and others may write to it, as its access list now reads.
bool MakeFolderOpenToEveryone(const std::string& path);

// True when a file that no one may read still opens for reading here (an
// administrator with backup rights, root under Wine): tests of refused
// permissions cannot apply then.
bool PermissionsAreIgnored();

// A symbolic link at `link` to `target` (a folder link when `folder`), for
// the test's life: removed with the object, before the scratch folder (whose
// removal would follow a link into its target). made() is true only when a
// link stands there, as the system reports it (a reparse point): Windows
// lets developers and administrators make them; Wine 8 makes none with
// CreateSymbolicLinkW, but takes POSIX links to folders for reparse points,
// so under Wine a folder link is made and removed with ln and rm.
class SymbolicLink {
 public:
  SymbolicLink(const std::string& target, const std::string& link, bool folder);
  ~SymbolicLink();
  SymbolicLink(const SymbolicLink&) = delete;
  SymbolicLink& operator=(const SymbolicLink&) = delete;

  bool made() const { return made_; }

 private:
  std::string link_;
  std::string unixLink_;  // under Wine: the link's POSIX name
  bool made_ = false;
};

// The running user's SID as text.
std::string RunningUserSid();

}  // namespace kx::testing
