/*
 * Decides which update-dialog runs the history keeps and builds their records. It names outcomes
 * from the dialog's state, gathers the record's fields from the dialog and its update data, and
 * formats the end time as a UTC timestamp.
 */
#include "history/run_record.h"

#include <cstdio>

#include "camera/run_steps.h"
#include "updatedata/package_digest.h"

namespace kx {

const char* RunOutcomeName(DialogState state) {
  switch (state) {
    case DialogState::kCompleted:
      return "completed";
    case DialogState::kNotNeeded:
      return "not-needed";
    case DialogState::kCancelled:
      return "cancelled";
    case DialogState::kReady:
      return "not-started";
    // These states, including a run still initialising or running, all fall through to "failed".
    case DialogState::kInitialising:
    case DialogState::kStopped:
    case DialogState::kRunning:
    case DialogState::kFailed:
      break;
  }
  return "failed";
}

bool BelongsInHistory(const CNextDlg& dialog) {
  // A check-only run, or one without a board id, is never kept. Without board locking only a board
  // that opened with no problem counts; with locking, the lock must exist and be held.
  if (dialog.Options().changeNoFiles || dialog.BoardId().empty()) return false;
  if (!dialog.Options().lockBoard) return dialog.OpenProblem() == BoardOpenProblem::kNone;
  return dialog.BoardLock() != nullptr && dialog.BoardLock()->held();
}

RunRecord RecordOfRun(const CNextDlg& dialog, const std::string& frontEnd, const std::string& host,
                      std::chrono::system_clock::time_point end) {
  RunRecord record;
  record.time = UtcTimestamp(end);
  record.host = host;
  record.board = dialog.BoardId();
  record.frontEnd = frontEnd;
  record.outcome = RunOutcomeName(dialog.State());
  record.errorCode = dialog.ErrorCode();
  record.driverError = dialog.FailureDriverError();
  record.driverErrorName = CNextDlg::DriverErrorLabel(record.driverError);
  if (const auto digest = StoredPackageDigest(dialog.UpdateData())) {
    record.packageSha256 = HexDigest(*digest);
  }
  // A version is recorded only when a package is loaded and that component's image is not empty;
  // otherwise it stays nullopt.
  const bool loaded = dialog.UpdateData().PackageSize() > 0;
  // Walks kRunSteps, filling each component's slot by its enum value; installedBefore takes the
  // first version read for the step's version kind.
  for (const RunStep& step : kRunSteps) {
    const std::size_t c = static_cast<std::size_t>(step.component);
    if (loaded && dialog.UpdateData().ImageOf(step.component).size > 0) {
      record.packageVersions[c] = dialog.UpdateData().VersionOf(step.component);
    }
    record.installedBefore[c] = dialog.FirstVersionRead(step.versionKind);
    record.retries[c] = dialog.RetryCounts()[c];
  }
  for (Component component : dialog.WrittenComponents()) {
    record.written.push_back(TraitsOf(component).label);
  }
  return record;
}

std::string UtcTimestamp(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  // Both floors round toward the past, also before the epoch. For 10:04:05.9 the seconds become
  // 10:04:05, and hh_mm_ss splits the time since midnight into hours, minutes and seconds.
  const auto seconds = floor<std::chrono::seconds>(time);
  const auto day = floor<days>(seconds);
  const year_month_day date(day);
  const hh_mm_ss clock(seconds - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

}  // namespace kx
