/*
 * Appends a run's record, stamped with this host's name and the current time, when
 * BelongsInHistory allows; a run that does not belong returns recorded false with no problem.
 */
#include "history/record_run.h"

#include "platform/host_name.h"

namespace kx {

HistoryEntry RecordRunInHistory(const CNextDlg& dialog, const std::string& frontEnd,
                                const HistoryPlace& place) {
  HistoryEntry entry;
  if (!BelongsInHistory(dialog)) return entry;
  const RunRecord record =
      RecordOfRun(dialog, frontEnd, platform::HostName(), std::chrono::system_clock::now());
  entry.problem = AppendToHistory(place, record);
  entry.recorded = entry.problem.empty();
  return entry;
}

}  // namespace kx
