// The bytes that append one record line, shared by both systems' record
// files.
#pragma once

#include <string>
#include <string_view>

namespace kx::platform {

// True when `line` can be a record: it holds no line end of its own.
bool IsRecordLine(std::string_view line);

// `line` and its line end, after a line end for the last line when the
// file's last byte is not one (`lastLineEnded` false): a line cut short by
// a crash or a full disk keeps its damage to itself.
std::string RecordLineBytes(std::string_view line, bool lastLineEnded);

}  // namespace kx::platform
