// Reading the component files into the images a package carries.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_io.h"
#include "platform/file_search.h"
#include "updatedata/byte_buffer.h"
#include "updatedata/component.h"
#include "updatedata/package_writer.h"

namespace kx {

struct LoadedImage {
  ByteBuffer buffer;       // owns the bytes
  std::uint32_t size = 0;  // image bytes at the start of buffer
};

// A firmware file as the kind check loaded it, kept so that the rebuild that
// follows does not parse the same file again.
struct CheckedFirmware {
  std::string name;        // the file it came from; empty: none kept
  std::uint64_t size = 0;  // the file's length when it was found
  LoadedImage image;
  bool IsOf(const platform::FoundFile& file) const {
    return !name.empty() && name == file.name && size == file.size;
  }
};

// Why a component file gave no image.
enum class ComponentReadProblem : std::uint8_t {
  kNone,
  kCannotRead,  // not opened, or not read in full
  kRefused,     // read, but no image: not S-record text, no data byte, too large
  kNoMemory,
};

struct ComponentRead {
  ComponentReadProblem problem = ComponentReadProblem::kNone;
  std::string cause;  // "permission denied", "line 3: a data record with ..."
  explicit operator bool() const { return problem == ComponentReadProblem::kNone; }
};

// A firmware file loaded with the S-record loader into a buffer of
// kFirmwareBufferSize, of which only the image's pages are touched. Fails
// when the file cannot be read, does not load or holds no data byte, or
// memory runs out. Reports nothing beyond what the file's opening reports:
// the caller tells the cause.
ComponentRead LoadFirmwareFile(const platform::FoundFile& file, LoadedImage& image);

// An FPGA file larger than a package's size field can state is refused
// before anything is read; kNone when it fits.
ComponentRead CheckFpgaFileSize(const platform::FoundFile& file);

// An FPGA file taken byte for byte, as many bytes as the search reported
// (`file`), read from `opened` straight into its place in the package being
// written.
ComponentRead ReadFpgaFileInto(const platform::FoundFile& file, platform::ReadOnlyFile& opened,
                               package::PackageWriter& writer);

}  // namespace kx
