#include "simboard/board_file.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <new>
#include <span>

#include "platform/environment.h"
#include "platform/file_io.h"
#include "platform/file_lock.h"
#include "platform/file_problem.h"
#include "platform/private_profile.h"

namespace kx::sim {
namespace {

constexpr std::string_view kDriverSection = "Driver";
constexpr std::string_view kBoardsSection = "Boards";
constexpr std::string_view kDefaultBoardPath = "kxsim-board.ini";

// The board a missing board file starts as: versions older than the samples
// in samples/, no faults, the default pacing.
constexpr std::string_view kDefaultBoard =
    "; The simulated KX58 board of libkxsim. simboard/README.md describes every\n"
    "; section and key; the board itself writes [Record] and [Written <id>].\n"
    "[Driver]\n"
    "DelayMs=2\n"
    "StepPercent=10\n"
    "\n"
    "[Boards]\n"
    "Board1=KX58-0001\n"
    "\n"
    "[Board KX58-0001]\n"
    "Version3=V01.01.00\n"
    "Version5=V01.01.00\n"
    "Version9=V01.00.00\n"
    "VersionError=0\n";

// The installed versions of a board whose section does not give them.
std::string_view DefaultVersion(std::int32_t versionKind) {
  return versionKind == 9 ? "V01.00.00" : "V01.01.00";
}

// Every change of the board file by this library's threads goes through
// this lock, then through the board file's lock file (which also holds off
// other processes). Never destroyed, so that any static's destructor may
// still take it (a constant-initialised std::mutex would do the same, but
// MinGW's std::mutex has no constant constructor).
std::mutex& BoardFileLock() {
  alignas(std::mutex) static unsigned char storage[sizeof(std::mutex)];
  static std::mutex* const lock = ::new (storage) std::mutex;
  return *lock;
}

enum class Reading { kRead, kMissing, kNotRegular, kTooLarge, kUnreadable };

BoardFileStatus StatusOf(Reading reading) {
  switch (reading) {
    case Reading::kRead:
    case Reading::kMissing:
      return BoardFileStatus::kOk;
    case Reading::kNotRegular:
      return BoardFileStatus::kNotRegular;
    case Reading::kTooLarge:
      return BoardFileStatus::kTooLarge;
    case Reading::kUnreadable:
      break;
  }
  return BoardFileStatus::kUnreadable;
}

// Reads the board file into `text`; a missing one gives the default board.
// The file is opened as the updater opens its files (platform::ReadOnlyFile:
// a FIFO or a device is refused without being opened or waited on, and
// named to the user once), and only a regular file of at most
// kMaxBoardFileBytes is read.
Reading ReadFileText(const std::string& path, std::string& text) {
  platform::ReadOnlyFile file(path);
  if (!file.IsOpen()) {
    switch (file.Status().problem) {
      case platform::FileProblem::kNotFound:
        text.assign(kDefaultBoard);
        return Reading::kMissing;
      case platform::FileProblem::kNotRegular:
        return Reading::kNotRegular;
      default:
        return Reading::kUnreadable;
    }
  }
  if (file.Size() > kMaxBoardFileBytes) return Reading::kTooLarge;
  // The size is a hint only: a file that grows meanwhile is still read to
  // its end, up to the limit.
  std::string read(static_cast<std::size_t>(file.Size()) + 1, '\0');
  std::size_t done = 0;
  for (;;) {
    if (done == read.size()) {
      if (read.size() > kMaxBoardFileBytes) return Reading::kTooLarge;
      read.resize(std::min<std::size_t>(read.size() * 2, kMaxBoardFileBytes + 1));
    }
    const std::ptrdiff_t n = file.ReadSome(read.data() + done, read.size() - done);
    if (n < 0) return Reading::kUnreadable;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  read.resize(done);
  text = std::move(read);
  return Reading::kRead;
}

// ReadFileText, and a board file too large named to the user (once), as the
// updater names every file it refuses (ReadOnlyFile names the others): the
// board's calls then fail at once. The caller's errno is left as it was.
Reading ReadText(const std::string& path, std::string& text) {
  const int before = errno;
  const Reading reading = ReadFileText(path, text);
  if (reading == Reading::kTooLarge) {
    platform::ReportFileRefusal(path, "the board file is larger than 64 MiB",
                                platform::FileUse::kRead);
  }
  errno = before;
  return reading;
}

bool WriteText(const std::string& path, const std::string& text) {
  auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  // The board's state is a simulation's: atomic, so a reader never sees half
  // a file, but not flushed, which would slow every simulated call down.
  return platform::AtomicReplaceFile(path, bytes, {}, platform::Durability::kAtomicOnly);
}

}  // namespace

std::string_view ComponentLabel(std::int32_t imageKind) {
  switch (imageKind) {
    case 0:
      return "Firm(Appl)";
    case 1:
      return "FPGA1";
    case 2:
      return "FPGA2";
    case 3:
      return "Firm(Boot)";
    default:
      return "";
  }
}

std::int32_t VersionKindOf(std::int32_t imageKind) {
  switch (imageKind) {
    case 0:
      return 5;
    case 1:
    case 2:
      return 3;
    case 3:
      return 9;
    default:
      return 0;
  }
}

std::string BoardFilePath() {
  const std::string path = platform::EnvironmentVariable("KXSIM_BOARD").value_or("");
  return !path.empty() ? path : std::string(kDefaultBoardPath);
}

std::string BoardSection(std::string_view boardId) { return std::string("Board ").append(boardId); }

std::string WrittenSection(std::string_view boardId) {
  return std::string("Written ").append(boardId);
}

BoardFile BoardFile::Load(const std::string& path) {
  std::string text;
  Reading reading = ReadText(path, text);
  if (reading == Reading::kMissing) {
    // Made under the lock, and only if no other camera or process has made
    // it meanwhile; without the lock it reads as the default all the same.
    std::lock_guard guard(BoardFileLock());
    platform::FileLock lock;
    if (lock.Acquire(path) == platform::FileLockStatus::kLocked) {
      reading = ReadText(path, text);
      if (reading == Reading::kMissing) WriteText(path, text);
    }
  }
  if (reading != Reading::kRead && reading != Reading::kMissing) text.clear();
  return BoardFile(path, StatusOf(reading), text);
}

std::string BoardFile::Text(std::string_view section, std::string_view key, bool* found) const {
  const std::string* value = index_.Find(section, key);
  if (found != nullptr) *found = value != nullptr;
  return value != nullptr ? *value : std::string();
}

std::int32_t BoardFile::Int(std::string_view section, std::string_view key,
                            std::int32_t fallback) const {
  return static_cast<std::int32_t>(platform::ParseProfileInt(Text(section, key), fallback));
}

std::int32_t BoardFile::BoardInt(std::string_view boardId, std::string_view key,
                                 std::int32_t fallback) const {
  bool found = false;
  std::string value = Text(BoardSection(boardId), key, &found);
  if (found && !value.empty()) {
    return static_cast<std::int32_t>(platform::ParseProfileInt(value, fallback));
  }
  return Int(kDriverSection, key, fallback);
}

bool BoardFile::EnumerationFails() const { return Int(kDriverSection, "EnumFails", 0) != 0; }

std::int32_t BoardFile::EnumerationError() const { return Int(kDriverSection, "EnumError", 0); }

std::vector<std::string> BoardFile::BoardIds() const {
  std::vector<std::string> ids;
  for (int n = 1;; ++n) {
    const std::string* id = index_.Find(kBoardsSection, "Board" + std::to_string(n));
    if (id == nullptr || id->empty()) break;
    ids.push_back(*id);
  }
  return ids;
}

bool BoardFile::HasBoard(std::string_view boardId) const {
  for (int n = 1;; ++n) {
    const std::string* id = index_.Find(kBoardsSection, "Board" + std::to_string(n));
    if (id == nullptr || id->empty()) return false;
    if (*id == boardId) return true;
  }
}

std::int32_t BoardFile::CreateError(std::string_view boardId) const {
  return BoardInt(boardId, "CreateError", 0);
}

bool BoardFile::LastErrorFails(std::string_view boardId) const {
  return BoardInt(boardId, "LastErrorFails", 0) != 0;
}

std::string BoardFile::InstalledVersion(std::string_view boardId, std::int32_t versionKind) const {
  bool found = false;
  std::string text = Text(BoardSection(boardId), "Version" + std::to_string(versionKind), &found);
  return found ? text : std::string(DefaultVersion(versionKind));
}

std::int32_t BoardFile::VersionError(std::string_view boardId) const {
  return BoardInt(boardId, "VersionError", 0);
}

Pacing BoardFile::ReadPacing() const {
  Pacing pacing;
  pacing.delayMs = Int(kDriverSection, "DelayMs", pacing.delayMs);
  pacing.stepPercent = Int(kDriverSection, "StepPercent", pacing.stepPercent);
  return pacing;
}

ComponentFaults BoardFile::Faults(std::string_view label) const {
  std::string section = std::string("Fault ").append(label);
  ComponentFaults faults;
  faults.refuse = Int(section, "Refuse", 0) != 0;
  faults.refuseError = Int(section, "RefuseError", faults.refuseError);
  faults.outOfOrder = Int(section, "OutOfOrder", 0) != 0;
  faults.wrongType = Int(section, "WrongType", faults.wrongType);
  faults.wrongTypeAt = Int(section, "WrongTypeAt", faults.wrongTypeAt);
  faults.wrongTypeStatus = Int(section, "WrongTypeStatus", faults.wrongTypeStatus);
  faults.noise = Int(section, "Noise", 0) != 0;
  faults.noiseValue = Int(section, "NoiseValue", faults.noiseValue);
  faults.noiseStatus = Int(section, "NoiseStatus", faults.noiseStatus);
  faults.retries = Int(section, "Retries", faults.retries);
  faults.retryStatus = Int(section, "RetryStatus", faults.retryStatus);
  faults.stallAfter = Int(section, "StallAfter", faults.stallAfter);
  faults.burst = Int(section, "Burst", 0) != 0;
  return faults;
}

std::string BoardFile::DumpFolder() const {
  std::string folder = Text(kDriverSection, "DumpDir");
  if (folder.empty()) return folder;
  std::filesystem::path dump(folder);
  if (dump.is_relative()) dump = std::filesystem::path(path_).parent_path() / dump;
  return dump.string();
}

std::string BoardFileEdit::Get(std::string_view section, std::string_view key) const {
  return platform::ReadProfileValue(text_, section, key, nullptr);
}

void BoardFileEdit::Set(std::string_view section, std::string_view key, std::string_view value) {
  std::string edited;
  if (platform::WriteProfileValue(text_, section, key, value, edited)) text_ = std::move(edited);
}

BoardFileStatus UpdateBoardFile(const std::string& path,
                                const std::function<void(BoardFileEdit&)>& change) {
  std::lock_guard guard(BoardFileLock());
  platform::FileLock lock;
  if (lock.Acquire(path) != platform::FileLockStatus::kLocked) return BoardFileStatus::kNotLocked;
  std::string text;
  const Reading reading = ReadText(path, text);
  if (reading != Reading::kRead && reading != Reading::kMissing) return StatusOf(reading);
  BoardFileEdit edit(text);
  change(edit);
  if (reading == Reading::kRead && edit.text() == text) return BoardFileStatus::kOk;
  return WriteText(path, edit.text()) ? BoardFileStatus::kOk : BoardFileStatus::kNotWritten;
}

}  // namespace kx::sim
