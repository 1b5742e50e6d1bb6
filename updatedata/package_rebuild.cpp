// UpdateDataSet::RebuildPackage: component files merged into a new package.
#include <memory>
#include <optional>
#include <span>

#include "platform/file_io.h"
#include "platform/file_search.h"
#include "updatedata/component_file.h"
#include "updatedata/package_format.h"
#include "updatedata/update_data_set.h"
#include "updatedata/version_text.h"

namespace kx {

std::string ReasonOf(const RebuildOutcome& outcome) {
  switch (outcome.problem) {
    case RebuildProblem::kNone:
      return {};
    case RebuildProblem::kPackageDoesNotLoad:
      return outcome.file + ": " + outcome.cause +
             "; no package is rebuilt without it, or its components would be lost";
    case RebuildProblem::kVersionTooLong:
    case RebuildProblem::kComponentRefused:
      return outcome.file + ": " + outcome.cause;
    case RebuildProblem::kComponentUnreadable:
      return "cannot read " + outcome.file + ": " + outcome.cause;
    case RebuildProblem::kNoMemory:
      return "not enough memory to build the new package";
    case RebuildProblem::kWriteFailed:
      return "cannot write " + outcome.file + ": " + outcome.cause;
  }
  return outcome.cause;
}

int UpdateDataSet::RebuildPackage(const platform::LocalDate& date) {
  const RebuildOutcome outcome = Rebuild(date);
  // A file that could not be opened has been told where it was opened.
  switch (outcome.problem) {
    case RebuildProblem::kPackageDoesNotLoad:
    case RebuildProblem::kVersionTooLong:
    case RebuildProblem::kComponentRefused:
      platform::ReportFileRefusal(outcome.file, outcome.cause, platform::FileUse::kUse);
      break;
    default:
      break;
  }
  return outcome ? 1 : 0;
}

RebuildOutcome UpdateDataSet::MergePackage(const platform::LocalDate& date,
                                           package::StoredPackage& stored) {
  // The kind check's firmware images serve this merge alone.
  std::array<CheckedFirmware, kComponentCount> checked;
  checked.swap(m_checkedFirmware);

  // A package that is there takes part whole or the rebuild stops: one that
  // does not load (its length test, a read error, no permission) would
  // otherwise be replaced by a package of the component files alone.
  bool havePackage = false;
  if (auto package = platform::FindFirstMatch(kPackageFileName)) {
    if (PackageLoad load = LoadPackageFrom(package->name); !load) {
      return {RebuildProblem::kPackageDoesNotLoad, package->name, DescribePackageLoad(load)};
    }
    havePackage = true;
  }

  // Where each component's bytes come from: an FPGA file (opened now, read
  // straight into the new package once its size is known), a firmware
  // image, or the old package.
  struct FpgaSource {
    platform::FoundFile found;
    std::unique_ptr<platform::ReadOnlyFile> opened;
  };
  std::array<std::optional<FpgaSource>, kComponentCount> fpgaFiles;
  std::array<std::span<const std::uint8_t>, kComponentCount> images;
  std::array<LoadedImage, kComponentCount> firmware;
  package::PackageLayout layout;
  for (const ComponentTraits& traits : kComponents) {
    const std::size_t c = Index(traits.component);
    auto file = platform::FindFirstMatch(traits.filePattern);
    const std::string fileVersion = file ? VersionTextOfFileName(traits, file->name) : "";
    const std::string packageVersion = havePackage ? m_versions[c] : "";
    const std::uint32_t packageSize = havePackage ? m_images[c].size : 0;

    if (CompareVersionNames(fileVersion, packageVersion) == 1) {
      // The header field holds 31 characters; a cut text would name another
      // version than the file's, so such a file is refused rather than cut.
      if (fileVersion.size() > package::kMaxVersionLength) {
        return {RebuildProblem::kVersionTooLong, file->name,
                "version text longer than 31 characters"};
      }
      ComponentRead read;
      if (!traits.isFirmware) {
        read = CheckFpgaFileSize(*file);
        if (read) {
          auto opened = std::make_unique<platform::ReadOnlyFile>(file->name);
          if (!opened->IsOpen()) {
            read = {ComponentReadProblem::kCannotRead, platform::DescribeFileStatus(opened->Status())};
          } else {
            fpgaFiles[c] = FpgaSource{*file, std::move(opened)};
          }
        }
      } else if (checked[c].IsOf(*file)) {
        firmware[c] = std::move(checked[c].image);
      } else {
        read = LoadFirmwareFile(*file, firmware[c]);
      }
      switch (read.problem) {
        case ComponentReadProblem::kNone:
          break;
        case ComponentReadProblem::kCannotRead:
          return {RebuildProblem::kComponentUnreadable, file->name, read.cause};
        case ComponentReadProblem::kRefused:
          return {RebuildProblem::kComponentRefused, file->name, read.cause};
        case ComponentReadProblem::kNoMemory:
          return {RebuildProblem::kNoMemory, file->name, read.cause};
      }
      if (traits.isFirmware) {
        layout[c] = {fileVersion, firmware[c].size};
        images[c] = {firmware[c].buffer.get(), firmware[c].size};
      } else {
        layout[c] = {fileVersion, static_cast<std::uint32_t>(file->size)};
      }
    } else if (packageSize != 0) {
      layout[c] = {packageVersion, packageSize};
      images[c] = {m_images[c].data, packageSize};
    }
  }

  package::PackageWriter writer(layout, package::SeedFromDate(date));
  if (writer.Begin() != package::WriteProblem::kNone) {
    return {RebuildProblem::kNoMemory, {}, "not enough memory"};
  }
  for (std::size_t c = 0; c < kComponentCount; ++c) {
    if (!fpgaFiles[c]) {
      writer.Copy(images[c]);
      continue;
    }
    FpgaSource& source = *fpgaFiles[c];
    if (const ComponentRead read = ReadFpgaFileInto(source.found, *source.opened, writer); !read) {
      return {read.problem == ComponentReadProblem::kCannotRead ? RebuildProblem::kComponentUnreadable
                                                                : RebuildProblem::kComponentRefused,
              source.found.name, read.cause};
    }
  }
  stored = writer.Finish();
  return {};
}

RebuildOutcome UpdateDataSet::Rebuild(const platform::LocalDate& date,
                                      const platform::WriteFunction& write) {
  package::StoredPackage stored;
  if (RebuildOutcome merged = MergePackage(date, stored); !merged) return merged;
  // Replace the package under the name it already has, whatever its case.
  auto existing = platform::FindFirstMatch(kPackageFileName);
  const std::string target = existing ? existing->name : kPackageFileName;
  if (platform::FileStatus written = platform::AtomicReplaceFile(target, stored.Bytes(), write); !written) {
    return {RebuildProblem::kWriteFailed, target, platform::DescribeFileStatus(written)};
  }
  return {RebuildProblem::kNone, target, {}};
}

}  // namespace kx
