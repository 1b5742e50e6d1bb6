/*
 * Describes each entry of a folder as one line of text: its name, its file type and permission
 * bits as numbers, its modification time, and for regular files its size and an FNV-1a digest of
 * its bytes. The lines are sorted so that two snapshots compare as plain vectors. Entries whose
 * status cannot be read are skipped.
 */
#include "tests/folder_snapshot.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/text_checks.h"

namespace kx::testing {

namespace fs = std::filesystem;

std::vector<std::string> SnapshotFolder(const std::string& folder) {
  std::vector<std::string> entries;
  std::error_code failed;
  // A folder that cannot be opened gives an empty list, because the iterator built with an error
  // code is then the end iterator.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, failed)) {
    const fs::path& path = entry.path();
    // symlink_status describes a link as itself rather than following it to its target.
    const fs::file_status status = fs::symlink_status(path, failed);
    if (failed) continue;
    std::string described = path.filename().string() + " type " +
                            std::to_string(static_cast<int>(status.type())) + " mode " +
                            std::to_string(static_cast<unsigned>(status.permissions()));
    // A link gets no time, since last_write_time would follow it to its target.
    if (status.type() != fs::file_type::symlink) {
      const auto when = fs::last_write_time(path, failed);
      if (!failed) described += " mtime " + std::to_string(when.time_since_epoch().count());
    }
    if (status.type() == fs::file_type::regular) {
      described += " size " + std::to_string(fs::file_size(path, failed));
      std::ifstream in(path, std::ios::binary);
      // The whole file is read into a byte vector; a file that cannot be opened stays in the list,
      // marked unreadable.
      described += in ? " fnv " + Fnv1a64Hex(std::vector<std::uint8_t>(
                                      std::istreambuf_iterator<char>(in), {}))
                      : std::string(" unreadable");
    }
    entries.push_back(described);
  }
  // Directory order is unspecified, so sorting is what makes equal folders give equal vectors.
  std::sort(entries.begin(), entries.end());
  return entries;
}

}  // namespace kx::testing
