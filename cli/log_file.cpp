/*
 * Opens the --log-file target and appends to it: an empty name is refused without touching the
 * file system, a failed open reports platform::AppendFile's cause, and appends stop after the
 * first failed write.
 */
#include "cli/log_file.h"

namespace kx::cli {

std::unique_ptr<LogFile> LogFile::Open(const std::string& path, std::string& problem) {
  if (path.empty()) {
    problem = "--log-file needs a file name";
    return nullptr;
  }
  std::string cause;
  std::unique_ptr<platform::AppendFile> file = platform::AppendFile::Open(path, cause);
  if (!file) {
    problem = "cannot append to the log file " + path + ": " + cause;
    return nullptr;
  }
  return std::unique_ptr<LogFile>(new LogFile(path, std::move(file)));
}

void LogFile::Append(const std::string& text) {
  if (!writeProblem_.empty()) return;
  std::string cause;
  if (!file_->Append(text, cause)) writeProblem_ = cause;
}

}  // namespace kx::cli
