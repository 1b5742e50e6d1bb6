// Test fixture: a folder's state before and after.
#pragma once

#include <string>
#include <vector>

namespace kx::testing {

// What a folder holds, entry by entry: name, type, size, modification time
// (in the file system's own ticks), permissions and an FNV-1a digest of the
// contents of regular files. Two equal snapshots: nothing in the folder changed.
std::vector<std::string> SnapshotFolder(const std::string& folder);

}  // namespace kx::testing
