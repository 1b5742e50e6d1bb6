// Reading regular files, and replacing a file atomically.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/file_problem.h"
#include "platform/native_handle.h"

namespace kx::platform {

// A file opened for reading only after it proved to be a regular file. The
// name is looked at first and the file is opened without blocking, so that
// a FIFO (which would wait for a writer), a device or a socket is refused
// without being opened or waited for; the open file is checked again, for a
// file that was replaced between the look and the open. Every refusal other
// than a missing file is reported (ReportFileRefusal). Closed with the object.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path);
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // Ok once open; otherwise why not.
  const FileStatus& Status() const { return status_; }
  bool IsOpen() const { return handle_ != kNoHandle; }
  // The file's length when it was opened.
  std::uint64_t Size() const { return size_; }

  // Reads exactly `size` bytes from the current position; kTooShort when
  // the file ends first, kReadError when a read fails.
  FileStatus ReadExactly(std::uint8_t* buffer, std::size_t size);

  // Reads exactly `size` bytes at `offset`; kTooShort when the file ends
  // first, kReadError when a read fails. Several threads may call it at once
  // on one file. It reports nothing, so that the caller tells a failure from
  // its own thread. Where it leaves the position that ReadExactly and
  // ReadSome go on from differs between systems (POSIX: unmoved; Windows:
  // after the bytes read), so a caller does not mix the two afterwards.
  FileStatus ReadExactlyAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t size) const;

  // One read of at most `size` bytes (again when a signal cut it short): the
  // bytes read, 0 at the end of the file, -1 on an error (Status() then says
  // which).
  std::ptrdiff_t ReadSome(void* buffer, std::size_t size);

 private:
  // One positional read: the bytes read, 0 at the end, -1 with the system's
  // error in `error`.
  std::ptrdiff_t ReadSomeAt(std::uint64_t offset, void* buffer, std::size_t size, int& error) const;

  std::string path_;
  NativeHandle handle_ = kNoHandle;
  std::uint64_t size_ = 0;
  FileStatus status_;
};

// Reads exactly `size` bytes from the start of the file at `path` into
// `buffer`: refused as ReadOnlyFile refuses, kTooShort when fewer arrive.
FileStatus ReadFileExactly(const std::string& path, std::uint8_t* buffer, std::size_t size);

// Reads the whole of the regular file at `path`. `contents` is changed only
// on success.
FileStatus ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& contents);

// What one write to a file did: `written` bytes went (0 and up), or it
// failed with `error` (the system's error code, not 0).
struct WriteResult {
  std::size_t written = 0;
  int error = 0;
};

// The system's write of at most `size` bytes of `data` to the file being
// written.
using RawWrite = std::function<WriteResult(const std::uint8_t* data, std::size_t size)>;

// A stand-in for each of AtomicReplaceFile's writes, which tests put in to
// make a write fail part-way (a full disk): it is handed the bytes still to
// write and the system's write, which it may call with fewer of them, or not
// at all. A result of 0 bytes without an error counts as a full disk.
using WriteFunction =
    std::function<WriteResult(const std::uint8_t* data, std::size_t size, const RawWrite& write)>;

// How far AtomicReplaceFile goes to keep the new file across a power loss.
enum class Durability {
  kFlushed,     // the file and its folder are flushed to disk before returning
  kAtomicOnly,  // renamed into place unflushed: for files nothing depends on
                // keeping (a simulation's state), where flushing costs most
};

// Replaces the file at `path` with `data` so that the name points at either
// the complete old file or the complete new one, never at anything between:
// the bytes go to a temporary file "<path>.tmp-XXXXXX" in the same folder,
// which is flushed to disk and then renamed over `path`; the folder is
// flushed too. An existing file's permission bits carry over. On any failure
// the old file is left as it was and the temporary file is removed.
// `write` defaults to the system's write.
//
// Refused (kNotRegular, reported) when `path` names something that is not a
// regular file (a FIFO, a device, a folder, or a link to one): the rename
// would silently put a file in its place.
//
// The writer holds a lock on its temporary file until the rename (POSIX: an
// flock; Windows: the file is open without sharing), and the lock goes with
// the process. So a temporary file left by a writer that
// was killed is told from one being written by its free lock: before it
// writes, every call removes the temporary files of `path`'s own pattern
// that are regular, owned by this user and not locked.
FileStatus AtomicReplaceFile(const std::string& path, std::span<const std::uint8_t> data,
                             const WriteFunction& write = {},
                             Durability durability = Durability::kFlushed);

// The sweep that AtomicReplaceFile makes first: removes the stale temporary
// files of `path` (see above); the number removed.
std::size_t RemoveStaleTemporaryFiles(const std::string& path);

// Puts the regular file at `path` on disk as it stands, and the folder entry
// that names it: an earlier unflushed replacement becomes durable without a
// new one (which a read-only folder would refuse). kWriteError when a flush
// fails; refused as ReadOnlyFile refuses, but without a report.
FileStatus FlushFileInPlace(const std::string& path);

}  // namespace kx::platform
