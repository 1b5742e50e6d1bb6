/*
 * Turns an append status into words for a message, and holds the record-line rules that both
 * systems' record files share: which text may be a record, and the bytes that append one.
 */
#include "platform/record_file.h"

#include "platform/record_line.h"
#include "platform/system_error.h"

namespace kx::platform {

std::string DescribeAppendStatus(const AppendStatus& status) {
  // The system's text is looked up only when a code was set; a short write carries code 0 and gets
  // its own words below.
  const std::string error = status.error != 0 ? SystemErrorText(status.error) : "";
  switch (status.problem) {
    case AppendProblem::kNone:
      return "written";
    case AppendProblem::kCannotOpen:
      return "cannot be opened or made (" + error + ")";
    case AppendProblem::kLink:
      return "a symbolic link (not followed)";
    case AppendProblem::kNotRegular:
      return "not a regular file";
    case AppendProblem::kSeveralNames:
      return "a file with more than one name (hard link)";
    case AppendProblem::kForeignOwner:
      return "owned by another user";
    case AppendProblem::kCannotLock:
      return "cannot be locked (" + error + ")";
    case AppendProblem::kWriteError:
      return status.error != 0 ? "cannot be written to (" + error + ")"
                               : "cannot be written to (the write stopped short)";
    case AppendProblem::kFlushError:
      return "cannot be flushed to disk (" + error + ")";
  }
  // The switch returns for every listed problem, so this line is reached only for a value outside
  // the enumeration.
  return "cannot be written to";
}

bool IsRecordLine(std::string_view line) {
  // Either a carriage return or a newline anywhere in the text rules the line out.
  return line.find_first_of("\r\n") == std::string_view::npos;
}

std::string RecordLineBytes(std::string_view line, bool lastLineEnded) {
  std::string text;
  text.reserve(line.size() + 2);
  // For example, line "b" after a last line with no end gives "\nb\n", three bytes, which the
  // reserve of size plus two covers.
  if (!lastLineEnded) text.push_back('\n');
  text.append(line.data(), line.size());
  text.push_back('\n');
  return text;
}

}  // namespace kx::platform
