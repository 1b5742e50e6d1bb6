// A file of records that grows by whole lines, which several processes
// append to and read (the update history). Each line goes in with one
// write under an exclusive lock on the file and is flushed to disk before
// the call returns, so that readers, which take a shared lock, never see
// half of a line that is being written.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_problem.h"

namespace kx::platform {

// Why a line was not appended; the first check or call that failed.
enum class AppendProblem {
  kNone,
  kCannotOpen,    // opening or making the file failed (error)
  kLink,          // a symbolic link stands at the name: it is not followed
  kNotRegular,    // a folder, FIFO, device or socket
  kSeveralNames,  // a file with more than one name (a hard link to some other file)
  kForeignOwner,  // owned by neither the running user nor the administrator
  kCannotLock,    // the lock was refused (error)
  kWriteError,    // the write failed or stopped short (error; 0 when short)
  kFlushError,    // the flush to disk failed (error)
};

struct AppendStatus {
  AppendProblem problem = AppendProblem::kNone;
  int error = 0;  // the system's error number behind the problem, where one applies

  explicit operator bool() const { return problem == AppendProblem::kNone; }
};

// "a symbolic link (not followed)", "cannot be opened (Permission denied)", ...
std::string DescribeAppendStatus(const AppendStatus& status);

// Opens the file at `path` for appending with every check above, making it
// when missing, and closes it again: whether AppendRecordLine could write
// there, asked before a run so that a wrong name is told before anything
// happens.
AppendStatus ProbeRecordFile(const std::string& path);

// Appends `line` and a line end to the file at `path`, made when missing
// (mode 0644: the records are no secret, and every user of the machine may
// read its history; the folder decides who may reach it). The line must
// hold no line end of its own. A file whose last line has no end (a write
// cut short by a crash or a full disk) gets one first, so that the damage
// stays within that line.
AppendStatus AppendRecordLine(const std::string& path, std::string_view line);

// Reads the whole of the regular file at `path` under a shared lock, so
// that no line being appended is seen in part. Links are followed: reading
// harms nothing. kNotFound when there is no such file.
FileStatus ReadRecordFile(const std::string& path, std::string& contents);

}  // namespace kx::platform
