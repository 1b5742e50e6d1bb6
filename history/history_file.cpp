/*
 * Finds the history file, appends one record line to it, and reads it back as records and damaged
 * lines. ChooseHistoryPlace picks a path by precedence, and CurrentHistoryPlace feeds it this
 * process's environment and state folder. AppendToHistory makes the folder only when the place
 * carries one, then appends. ReadHistory loads the file and passes its text to ReadHistoryText,
 * which splits it at '\n' and parses each line with ReadRecordLine.
 */
#include "history/history_file.h"

#include <cstdlib>

#include "history/record_line.h"
#include "platform/environment.h"
#include "platform/record_file.h"

namespace kx {

HistoryPlace ChooseHistoryPlace(const std::optional<std::string>& option,
                                const std::optional<std::string>& environment,
                                const platform::StateFolder& stateFolder) {
  if (option) return {*option, std::nullopt, {}};
  // An empty environment value counts as unset and falls through to the state folder.
  if (environment && !environment->empty()) return {*environment, std::nullopt, {}};
  if (stateFolder.path.empty()) {
    return {{}, std::nullopt, "no place for the history: " + stateFolder.problem};
  }
  return {stateFolder.path + "/" + kHistoryFileName, stateFolder, {}};
}

HistoryPlace CurrentHistoryPlace(const std::optional<std::string>& option) {
  return ChooseHistoryPlace(
      option, platform::EnvironmentVariable(kHistoryEnvironment),
      platform::ChooseStateFolder(platform::CurrentStateFolderFacts(), kStateFolderName));
}

std::string AppendToHistory(const HistoryPlace& place, const RunRecord& record) {
  // A place without a path carries its reason in problem, so that reason becomes the append's
  // result.
  if (place.path.empty()) return place.problem;
  if (place.folder) {
    if (std::string problem = platform::MakeStateFolder(*place.folder); !problem.empty()) {
      return problem;
    }
  }
  const platform::AppendStatus written = platform::AppendRecordLine(place.path, RecordLine(record));
  if (written) return {};
  return "the history " + place.path + " " + platform::DescribeAppendStatus(written);
}

HistoryContents ReadHistoryText(const std::string& text) {
  HistoryContents contents;
  std::size_t number = 0;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line(text.data() + start, end - start);
    // When the text ends in '\n', start then equals the size and the loop stops, so no empty last
    // line is read.
    start = end + 1;
    ++number;
    // Only the first line may start with a UTF-8 byte order mark, which is dropped before parsing.
    if (number == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    // Strips a trailing CR, so CRLF files read like LF ones.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Lines of only spaces and tabs are skipped but still counted, so damaged line numbers match
    // the file.
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    RecordRead read = ReadRecordLine(line);
    if (read.record) {
      contents.records.push_back(std::move(*read.record));
    } else {
      contents.damaged.push_back({number, std::move(read.problem)});
    }
  }
  return contents;
}

HistoryContents ReadHistory(const std::string& path) {
  std::string text;
  const platform::FileStatus file = platform::ReadRecordFile(path, text);
  // A file that cannot be read yields only its status, with no records and no damaged lines.
  if (!file) {
    HistoryContents contents;
    contents.file = file;
    return contents;
  }
  return ReadHistoryText(text);
}

}  // namespace kx
