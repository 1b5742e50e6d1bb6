// Test support on POSIX systems: what the system says of the thing that
// stands at a name (a link is told as a link, not followed), for tests that
// check what was made, kept or left alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kx::testing {

enum class FileKind { kRegular, kFolder, kSymbolicLink, kFifo, kSocket, kDevice, kOther };

struct FileStatus {
  FileKind kind = FileKind::kOther;
  int mode = 0;             // the permission bits (07777)
  std::uint32_t owner = 0;  // the owning user's id
  std::int64_t size = 0;    // in bytes
  std::int64_t blocks = 0;  // 512-byte blocks the file takes on disk (a sparse file: few)
  // The last change of its contents: seconds since 1970, and the
  // nanoseconds within that second.
  std::int64_t modifiedSeconds = 0;
  std::int64_t modifiedNanoseconds = 0;
};

// The status of what stands at `path`, itself when it is a link; nullopt
// when nothing is there (or the system cannot say).
std::optional<FileStatus> StatusOf(const std::string& path);

}  // namespace kx::testing
