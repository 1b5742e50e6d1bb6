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

// True when a file that no one may read still opens for reading here (an
// administrator with backup rights, root under Wine): tests of refused
// permissions cannot apply then.
bool PermissionsAreIgnored();

// Makes a symbolic link at `link` to `target` (a folder link when `folder`).
// True only when a link stands there afterwards, as the system reports it
// (a reparse point): Windows lets developers and administrators make them;
// Wine 8 makes none with CreateSymbolicLinkW, but takes POSIX links to
// folders for reparse points, so under Wine a folder link is made with ln.
bool MakeSymbolicLink(const std::string& target, const std::string& link, bool folder);

// The running user's SID as text.
std::string RunningUserSid();

}  // namespace kx::testing
