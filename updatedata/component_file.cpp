/*
 * Turns component files into package images: a firmware S-record file is loaded into a fresh
 * buffer that moves into the caller's LoadedImage only on success, and an FPGA file passes a size
 * check and is then copied piece by piece into the package writer. Failures to read are kept apart
 * from refusals so that each can be worded.
 */
#include "updatedata/component_file.h"

#include <algorithm>

#include "platform/file_io.h"
#include "updatedata/srecord_loader.h"

namespace kx {

ComponentRead LoadFirmwareFile(const platform::FoundFile& file, LoadedImage& image) {
  ByteBuffer buffer = AllocateBytes(kFirmwareBufferSize);
  if (!buffer) return {ComponentReadProblem::kNoMemory, "not enough memory"};
  const SRecordLoad load = SRecordLoader().Load(file.name, buffer.get(), kFirmwareBufferSize);
  // Only opening and reading failures are kCannotRead; every other loader problem falls to the
  // refusal below.
  if (load.problem == SRecordProblem::kCannotOpen || load.problem == SRecordProblem::kReadError) {
    return {ComponentReadProblem::kCannotRead, DescribeSRecordLoad(load)};
  }
  if (!load || load.dataBytes == 0 || load.imageLength < 0) {
    return {ComponentReadProblem::kRefused, "not firmware: " + DescribeSRecordLoad(load)};
  }
  // The image is changed only here, after every check, so a failed load leaves it as it was.
  image.buffer = std::move(buffer);
  image.size = static_cast<std::uint32_t>(load.imageLength);
  return {};
}

ComponentRead CheckFpgaFileSize(const platform::FoundFile& file) {
  // 0xFFFFFFFF is the most a 32-bit size can hold; one byte more is refused.
  if (file.size > 0xFFFFFFFFu) {
    return {ComponentReadProblem::kRefused, "larger than an image can be (4 GiB)"};
  }
  return {};
}

ComponentRead ReadFpgaFileInto(const platform::FoundFile& file, platform::ReadOnlyFile& opened,
                               package::PackageWriter& writer) {
  if (ComponentRead fits = CheckFpgaFileSize(file); !fits) return fits;
  // Each piece is summed and scrambled as soon as it is read, while it is
  // still in the cache.
  for (std::uint64_t left = file.size; left > 0;) {
    const std::size_t piece =
        static_cast<std::size_t>(std::min<std::uint64_t>(left, package::kPieceSize));
    if (platform::FileStatus read = opened.ReadExactly(writer.Next(), piece); !read) {
      return {ComponentReadProblem::kCannotRead, platform::DescribeFileStatus(read)};
    }
    // Seal is given the bytes actually read, so a last, shorter piece keeps its true length.
    writer.Seal(piece);
    left -= piece;
  }
  return {};
}

}  // namespace kx
