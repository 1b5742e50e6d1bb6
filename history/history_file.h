// The update history's file: where it is, appending a record, reading all.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "history/run_record.h"
#include "platform/file_problem.h"
#include "platform/state_folder.h"

namespace kx {

// The environment variable that names the history file for every front end
// (the wizard takes no command line); kxupdate's --history wins over it.
inline constexpr const char* kHistoryEnvironment = "KXUPDATE_HISTORY";
inline constexpr const char* kHistoryFileName = "history.jsonl";
inline constexpr const char* kStateFolderName = "kxupdate";

struct HistoryPlace {
  std::string path;  // empty when no place can be named (problem says why)
  // The state folder that holds the default file, made when missing before
  // the first record goes in; none for a file named by option or
  // environment, whose folder must be there.
  std::optional<platform::StateFolder> folder;
  std::string problem;
};

// The history file: `option` when given, else `environment` when it is set
// and not empty, else kHistoryFileName in `stateFolder`.
HistoryPlace ChooseHistoryPlace(const std::optional<std::string>& option,
                                const std::optional<std::string>& environment,
                                const platform::StateFolder& stateFolder);

// The same, with the environment and the state folder of this process.
HistoryPlace CurrentHistoryPlace(const std::optional<std::string>& option);

// Appends `record` to the history at `place` as one line, making the
// default place's folder first. Empty on success, else one line naming the
// file and the cause.
std::string AppendToHistory(const HistoryPlace& place, const RunRecord& record);

struct DamagedLine {
  std::size_t number = 0;  // 1 for the file's first line
  std::string problem;
};

struct HistoryContents {
  platform::FileStatus file;       // kNotFound: nothing recorded yet
  std::vector<RunRecord> records;  // in the file's order, damaged lines left out
  std::vector<DamagedLine> damaged;
};

// Reads the whole history at `path`. Blank lines are passed over; a line
// that is no record is skipped and listed in `damaged`, never fatal.
HistoryContents ReadHistory(const std::string& path);

// The same for the text of such a file.
HistoryContents ReadHistoryText(const std::string& text);

}  // namespace kx
