// Test support on POSIX systems: who may do what with a file: its
// permission bits and its owner, set as a test needs them, and the mask
// the system takes off the mode of every file made.
#pragma once

#include <cstdint>
#include <string>

namespace kx::testing {

// Sets the permission bits (07777 of `mode`: 0644, 01777, ...) of the file
// or folder at `path`, following a link; false when the system refused.
bool SetFileMode(const std::string& path, int mode);

// Gives the file or folder at `path` to the user and group of those ids
// (needs root); false when the system refused.
bool SetFileOwner(const std::string& path, std::uint32_t user, std::uint32_t group);

// Makes the folder `path` with the permission bits `mode` (less the mask,
// as the system makes every folder); false when it could not be made.
bool MakeFolder(const std::string& path, int mode);

// The bits the system takes off the mode of every file this process makes
// (the umask), read without changing it for good.
int FileCreationMask();

}  // namespace kx::testing
