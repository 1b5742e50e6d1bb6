// The reads that every system does the same way on top of ReadOnlyFile.
#include "platform/file_io.h"

namespace kx::platform {

FileStatus ReadOnlyFile::ReadExactly(std::uint8_t* buffer, std::size_t size) {
  // A file that failed to open keeps its refusal in status_, and that reason is handed back
  // unchanged.
  if (!IsOpen()) return status_;
  std::size_t done = 0;
  while (done < size) {
    const std::ptrdiff_t n = ReadSome(buffer + done, size - done);
    // ReadSome has already recorded the error in status_.
    if (n < 0) return status_;
    if (n == 0) {
      // Ending before `size` bytes counts as a refusal to read and is reported here, unlike
      // ReadExactlyAt, which stays silent.
      const FileStatus shortRead{FileProblem::kTooShort, 0, FileType::kUnknown};
      ReportFileRefusal(path_, shortRead, FileUse::kRead);
      return shortRead;
    }
    done += static_cast<std::size_t>(n);
  }
  return FileStatus::Ok();
}

FileStatus ReadOnlyFile::ReadExactlyAt(std::uint64_t offset, std::uint8_t* buffer,
                                       std::size_t size) const {
  if (!IsOpen()) return status_;
  std::size_t done = 0;
  while (done < size) {
    int error = 0;
    const std::ptrdiff_t n = ReadSomeAt(offset + done, buffer + done, size - done, error);
    // The status is built locally and not stored, since this method is const and may run on
    // several threads at once.
    if (n < 0) return FileStatus::FromSystemError(error, FileProblem::kReadError);
    if (n == 0) return FileStatus{FileProblem::kTooShort, 0, FileType::kUnknown};
    done += static_cast<std::size_t>(n);
  }
  return FileStatus::Ok();
}

FileStatus ReadFileExactly(const std::string& path, std::uint8_t* buffer, std::size_t size) {
  ReadOnlyFile file(path);
  if (!file.IsOpen()) return file.Status();
  return file.ReadExactly(buffer, size);
}

FileStatus ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& contents) {
  ReadOnlyFile file(path);
  if (!file.IsOpen()) return file.Status();
  std::vector<std::uint8_t> data;
  // Size only sizes the reservation. The loop reads until ReadSome returns 0, so a file that grew
  // or shrank since it was opened is still read to its current end.
  if (file.Size() > 0) data.reserve(static_cast<std::size_t>(file.Size()));
  std::uint8_t chunk[65536];
  for (;;) {
    const std::ptrdiff_t n = file.ReadSome(chunk, sizeof chunk);
    if (n < 0) return file.Status();
    if (n == 0) break;
    data.insert(data.end(), chunk, chunk + n);
  }
  // Assigned only after the whole loop, so on a read error `contents` keeps its old value.
  contents = std::move(data);
  return FileStatus::Ok();
}

}  // namespace kx::platform
