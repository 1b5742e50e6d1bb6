// The one call each front end makes when its update dialog has ended: the
// run goes into the history when it belongs there.
#pragma once

#include <string>

#include "camera/next_dlg.h"
#include "history/history_file.h"

namespace kx {

struct HistoryEntry {
  bool recorded = false;  // a record was appended
  std::string problem;    // why a run that belongs there was not appended; empty otherwise
};

// Appends `dialog`'s run, ended now, to the history at `place` when
// BelongsInHistory says so. Call it while the dialog still exists: the
// record goes in under its board lock, so that the records of one board
// stand in the order of its runs.
HistoryEntry RecordRunInHistory(const CNextDlg& dialog, const std::string& frontEnd,
                                const HistoryPlace& place);

}  // namespace kx
