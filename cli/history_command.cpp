// kxupdate history: the runs recorded in the update history, as a table or
// as JSON.
#include <algorithm>
#include <iostream>

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/terminal_text.h"
#include "history/history_file.h"
#include "history/record_line.h"

namespace kx::cli {
namespace {

// Index of the application firmware in the per-component arrays installedBefore and
// packageVersions; the table shows only this component's versions.
constexpr std::size_t kFirmAppl = static_cast<std::size_t>(Component::kFirmAppl);

// The columns of one record, every outside text made safe for a terminal.
std::vector<std::string> Row(const RunRecord& record) {
  // "-" when there is no error; otherwise the code padded to at least two digits (7 gives "07",
  // 145 stays "145"), followed by the driver error's name when a driver error is recorded.
  std::string error = "-";
  if (record.errorCode != 0) {
    error = (record.errorCode < 10 ? "0" : "") + std::to_string(record.errorCode);
    if (record.driverError != 0) error += " " + record.driverErrorName;
  }
  // Retries of every component are summed into 64 bits, so adding many 32-bit counts cannot
  // overflow the total.
  std::int64_t retries = 0;
  for (std::int32_t count : record.retries) retries += count;
  const auto& before = record.installedBefore[kFirmAppl];
  const auto& offered = record.packageVersions[kFirmAppl];
  return {ForTerminal(record.time),
          ForTerminal(record.host.empty() ? "-" : record.host),
          ForTerminal(record.board),
          ForTerminal(record.frontEnd.empty() ? "-" : record.frontEnd),
          ForTerminal(record.outcome),
          ForTerminal(error),
          std::to_string(retries),
          ForTerminal(before.value_or("-")) + " -> " + ForTerminal(offered.value_or("-")),
          record.packageSha256 ? ForTerminal(record.packageSha256->substr(0, 12)) : "-"};
}

// Display width of a terminal-safe text: one column per character (wide
// characters are not told apart; the table is for reading, not parsing).
std::size_t Width(const std::string& text) {
  // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), one per code point: "é" as
  // C3 A9 counts 1.
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

void PrintTable(const std::vector<const RunRecord*>& records) {
  std::vector<std::vector<std::string>> rows = {{"TIME", "HOST", "BOARD", "BY", "OUTCOME", "ERROR",
                                                 "RETRIES", "FIRM(APPL) BEFORE -> PACKAGE",
                                                 "PACKAGE SHA-256"}};
  for (const RunRecord* record : records) rows.push_back(Row(*record));
  // Each column's width is its widest cell, the heading included.
  std::vector<std::size_t> widths(rows.front().size(), 0);
  for (const auto& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], Width(row[i]));
  }
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      line += row[i];
      // Every cell but the last is padded to its column width plus two blanks; the last is left as
      // is, so no line ends in blanks.
      if (i + 1 < row.size()) line += std::string(widths[i] - Width(row[i]) + 2, ' ');
    }
    std::cout << line << "\n";
  }
}

}  // namespace

int RunHistoryCommand(const std::vector<std::string>& words, const GlobalOptions&) {
  Arguments args(words, {"json"}, {"board", "history"});
  if (!args.ok() || !args.positional().empty()) {
    PrintError(args.ok() ? "history takes no arguments" : args.error());
    return kExitUsage;
  }
  // An empty path means no history place could be found, and place.problem says why.
  const HistoryPlace place = CurrentHistoryPlace(args.Value("history"));
  if (place.path.empty()) {
    PrintError(place.problem);
    return kExitFailure;
  }
  const HistoryContents contents = ReadHistory(place.path);
  // A missing file is not an error: it reads as no records and leads to "no history yet" or an
  // empty JSON list.
  const bool missing = contents.file.problem == platform::FileProblem::kNotFound;
  if (!contents.file && !missing) {
    PrintError("cannot read the history " + place.path + ": " +
               platform::DescribeFileStatus(contents.file));
    return kExitFailure;
  }
  // Damaged lines are warned about on standard error in both the table and the JSON form; the JSON
  // also lists them in damaged_lines.
  for (const DamagedLine& damaged : contents.damaged) {
    PrintError("warning: " + place.path + " line " + std::to_string(damaged.number) +
               " skipped: " + damaged.problem);
  }

  const std::optional<std::string> board = args.Value("board");
  std::vector<const RunRecord*> shown;
  for (const RunRecord& record : contents.records) {
    // Without --board every record is shown; with it only records whose board equals the id
    // exactly.
    if (!board || record.board == *board) shown.push_back(&record);
  }

  if (args.Has("json")) {
    JsonValue records = JsonValue::Array();
    for (const RunRecord* record : shown) records.Append(RecordJson(*record));
    JsonValue damaged = JsonValue::Array();
    for (const DamagedLine& line : contents.damaged) {
      damaged.Append(JsonValue::Object()
                         .Set("line", JsonValue::Number(static_cast<double>(line.number)))
                         .Set("problem", JsonValue::String(line.problem)));
    }
    JsonValue out = JsonValue::Object();
    out.Set("file", JsonValue::String(place.path))
        .Set("records", std::move(records))
        .Set("damaged_lines", std::move(damaged));
    std::cout << out.Dump() << "\n";
    return kExitOk;
  }
  // No matching run still exits 0; the note goes to standard error, so standard output stays
  // empty.
  if (shown.empty()) {
    PrintError(std::string(missing ? "no history yet: " : "no runs recorded in ") + place.path +
               (board ? " for board " + *board : std::string()));
    return kExitOk;
  }
  PrintTable(shown);
  return kExitOk;
}

}  // namespace kx::cli
