// One run of the update dialog on a board, as the update history keeps it,
// and the one place that decides which runs are kept and what is kept of
// them, for every front end.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "camera/next_dlg.h"
#include "updatedata/component.h"

namespace kx {

using ComponentTexts = std::array<std::optional<std::string>, kComponentCount>;

struct RunRecord {
  std::string time;      // when the run ended: UTC, ISO 8601 ("2026-12-13T10:04:05Z")
  std::string host;      // the machine's host name
  std::string board;     // the board's id
  std::string frontEnd;  // the program that ran it: "kxupdate", "DERadori"
  std::string outcome;   // RunOutcomeName
  // The two-digit code of the message the run ended with (1, 3, 4, 6, 8),
  // 0 when it ended without one.
  int errorCode = 0;
  std::int32_t driverError = 0;  // the driver error the log names after a failure
  std::string driverErrorName;
  std::optional<std::string> packageSha256;  // as sha256sum prints; none: no package loaded
  ComponentTexts packageVersions;  // per component, in component order; none: not in the package
  ComponentTexts installedBefore;  // the versions the run compared with; none: never asked for
  std::array<std::int32_t, kComponentCount> retries{};  // retried packets per component
  std::vector<std::string> written;  // labels of the components written to the end, in order
};

// How a run ended, in a word: "completed" (every component written),
// "not-needed" (the board was up to date), "cancelled" (an older version
// was declined), "not-started" (the update was needed, and the dialog was
// closed before Start), "failed" (the run or its initialisation failed).
const char* RunOutcomeName(DialogState state);

// Whether `dialog`'s run belongs in the history: a run that opened a board
// (and holds its lock, where boards are locked), also one whose opening the
// driver then refused. Not kept: a run that changes nothing by design
// (--check), and one that ended before a board was chosen and locked, as it
// has no board to file it under and nothing was sent to one.
bool BelongsInHistory(const CNextDlg& dialog);

// What the history keeps of `dialog`'s run, which ended at `end` on `host`.
RunRecord RecordOfRun(const CNextDlg& dialog, const std::string& frontEnd, const std::string& host,
                      std::chrono::system_clock::time_point end);

// `time` in UTC as "YYYY-MM-DDTHH:MM:SSZ", to the second.
std::string UtcTimestamp(std::chrono::system_clock::time_point time);

}  // namespace kx
