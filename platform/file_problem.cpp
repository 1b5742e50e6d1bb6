/*
 * Turns a file operation's status into one English line and tells the user about refused files,
 * each message once. ReportFileRefusal builds "path: cause; outcome", checks and records it in a
 * bounded set under a mutex, then hands it to the installed sink, or to standard error prefixed
 * with the program's name. SetFileRefusalSink swaps the sink and empties that set, so the new sink
 * hears every refusal again.
 */
#include "platform/file_problem.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>

#include "platform/executable_name.h"
#include "platform/system_error.h"

namespace kx::platform {
namespace {

// Gives nullptr for kUnknown and kOther, so DescribeFileStatus falls back to the bare "not a
// regular file" rather than naming a type it cannot name.
const char* TypeName(FileType type) {
  switch (type) {
    case FileType::kFifo:
      return "a FIFO";
    case FileType::kCharacterDevice:
      return "a character device";
    case FileType::kBlockDevice:
      return "a block device";
    case FileType::kSocket:
      return "a socket";
    case FileType::kFolder:
      return "a folder";
    case FileType::kSymbolicLink:
      return "a symbolic link";
    case FileType::kUnknown:
    case FileType::kOther:
      break;
  }
  return nullptr;
}

// The final return is reached only for a value outside the enumerators, such as an integer cast to
// FileUse.
const char* Outcome(FileUse use) {
  switch (use) {
    case FileUse::kRead:
      return "not read";
    case FileUse::kSearch:
      return "passed over";
    case FileUse::kReplace:
      return "not replaced";
    case FileUse::kUse:
      return "not used";
  }
  return "not used";
}

void ToStandardError(const std::string& message) {
  // Worked out once, on the first report, and reused; an empty executable name falls back to a
  // fixed name.
  static const std::string program = [] {
    std::string name = ExecutableBaseName();
    return name.empty() ? std::string("kxupdate") : name;
  }();
  std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
}

// Atomic so that reporters on any thread read the sink without taking the mutex; nullptr means
// standard error.
std::atomic<FileRefusalSink> g_sink{nullptr};

// Messages told so far; a file refused on every one of many calls (a FIFO
// named like the settings file) is told once. Bounded, since any program
// refuses only a handful of files.
std::mutex g_toldLock;
// A function-local static, built on first use.
std::set<std::string>& Told() {
  static std::set<std::string> told;
  return told;
}
// Once 256 messages are stored, new messages are still told but no longer recorded, so they may be
// told again.
constexpr std::size_t kMaxTold = 256;

}  // namespace

std::string DescribeFileStatus(const FileStatus& status) {
  switch (status.problem) {
    case FileProblem::kNone:
      return "no problem";
    case FileProblem::kNotFound:
      return "no such file";
    case FileProblem::kNotRegular: {
      const char* type = TypeName(status.type);
      // A FIFO, for example, gives "not a regular file but a FIFO"; kUnknown and kOther give the
      // bare text.
      return type ? std::string("not a regular file but ") + type : "not a regular file";
    }
    case FileProblem::kPermission:
      return "permission denied";
    case FileProblem::kTooShort:
      return "shorter than expected (it changed while it was read)";
    case FileProblem::kReadError:
      return "read error (" + SystemErrorText(status.error) + ")";
    case FileProblem::kWriteError:
      return "write error (" + SystemErrorText(status.error) + ")";
    case FileProblem::kOddUtf16:
      return "UTF-16 text of odd length";
  }
  return "unknown problem";
}

void ReportFileRefusal(const std::string& path, const FileStatus& status, FileUse use) {
  // A missing file is silent here; the cause-string overload has no such filter.
  if (status.problem == FileProblem::kNone || status.problem == FileProblem::kNotFound) return;
  ReportFileRefusal(path, DescribeFileStatus(status), use);
}

void ReportFileRefusal(const std::string& path, const std::string& cause, FileUse use) {
  // For example, "cfg.kx: permission denied; not read".
  const std::string message = path + ": " + cause + "; " + Outcome(use);
  {
    std::lock_guard lock(g_toldLock);
    // The check and the insert sit under one lock, so two threads reporting the same message tell
    // it only once.
    if (Told().count(message) != 0) return;
    if (Told().size() < kMaxTold) Told().insert(message);
  }
  // The sink is called after the mutex is released, so a sink that itself reports a refusal does
  // not deadlock on g_toldLock.
  FileRefusalSink sink = g_sink.load();
  (sink ? sink : ToStandardError)(message);
}

void SetFileRefusalSink(FileRefusalSink sink) {
  g_sink.store(sink);
  std::lock_guard lock(g_toldLock);
  // The sink is stored before the set is cleared.
  Told().clear();  // a new listener hears every refusal afresh
}

}  // namespace kx::platform
