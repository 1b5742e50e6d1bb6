// CNextDlg from its opening to the update decision.
#include <cstring>
#include <filesystem>
#include <vector>

#include "camera/board_list.h"
#include "camera/next_dlg.h"
#include "camera/text_fields.h"
#include "platform/system_error.h"
#include "platform/utf8_path.h"
#include "updatedata/version_text.h"

namespace kx {

// Formats the package's version name with FormatVersion and compares it byte by byte with the
// installed text, as unsigned bytes. The order is textual, not numeric: two texts that differ
// first at '2' against '1' order as 1 whichever numbers they stand for.
int CNextDlg::CompareWithInstalled(const std::string& versionName,
                                   const std::string& installedText) {
  const std::string formatted = FormatVersion(versionName);
  const int order = std::strcmp(formatted.c_str(), installedText.c_str());  // unsigned bytes
  // strcmp only promises a sign, so the result is reduced to -1, 0 or 1; OnInitDialog tests for ==
  // 1 and PlanComponent for <= 0.
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// The whole log is sent again and repainted after each step, so a status line shows before the
// next, possibly long, step starts.
void CNextDlg::AppendStatus(int id) {
  m_strLog += Text(id);
  m_window.SetLogText(m_strLog);
  m_window.Repaint();
}

// The shared ending for failures at the update data. The reason is stored for FailureReason() and
// text 508 ends the log line (the tests see it as "Failuer."). The error code and the stopped
// state are set only after the modal message returns.
void CNextDlg::FailInitialisation(int message, int errorCode, DataFailure reason) {
  m_failureReason = std::move(reason);
  AppendStatus(508);
  m_window.ShowMessage(Text(message), MessageIcon::kError, MessageButtons::kOk);
  m_errorCode = errorCode;
  m_state = DialogState::kStopped;
}

// Picks the text shown when OpenCamera fails. The first switch answers every BoardOpenProblem
// except kBoardNotLocked. Only that case goes on to the lock attempt's status.
std::string CNextDlg::BoardOpenMessage() const {
  switch (m_openProblem) {
    case BoardOpenProblem::kNone:
      return Text(401);
    case BoardOpenProblem::kBoardNotPresent:
      return FillTextFields(Text(419), {{"board", m_options.boardId.value_or("")}});
    case BoardOpenProblem::kBoardNotChosen: {
      std::string ids;
      // The ids are joined in sorted order with ", " between them, so boards "B" and "A" give "A,
      // B".
      for (const std::string& id : SortedBoardChoices(m_boardsPresent)) {
        ids += (ids.empty() ? "" : ", ") + id;
      }
      return FillTextFields(Text(420), {{"boards", ids}});
    }
    case BoardOpenProblem::kBoardNotLocked:
      break;
  }
  using platform::LockStatus;
  const platform::LockAttempt& attempt = m_boardLockAttempt;
  // With no lock object, folder and file are empty strings rather than a null dereference.
  const std::string folder = m_boardLock ? m_boardLock->folder() : std::string();
  const std::string file = m_boardLock ? m_boardLock->path() : std::string();
  const bool system = m_boardLock && m_boardLock->rule() == platform::LockFolderRule::kSystem;
  switch (attempt.status) {
    case LockStatus::kHeld:
      // When the lock's holder is known, text 411 names its pid; otherwise text 413 names only the
      // board.
      if (attempt.holder) {
        return FillTextFields(Text(411),
                              {{"board", m_boardId}, {"pid", std::to_string(*attempt.holder)}});
      }
      return FillTextFields(Text(413), {{"board", m_boardId}});
    case LockStatus::kFolderRefused:
      switch (attempt.folder.problem) {
        case platform::FolderProblem::kMissing:
          return FillTextFields(Text(414), {{"folder", folder}});
        // Both folder problems that carry a system error share text 418 with that error's text.
        // Any other problem gets text 415.
        case platform::FolderProblem::kCannotMake:
        case platform::FolderProblem::kCannotOpen:
          return FillTextFields(
              Text(418),
              {{"file", file}, {"error", platform::SystemErrorText(attempt.folder.error)}});
        default:
          return FillTextFields(Text(415), {{"folder", folder}});
      }
    case LockStatus::kFileRefused:
      return FillTextFields(Text(416), {{"file", file}});
    case LockStatus::kCannotOpen:
      // Only a permission error on a lock folder under the system rule gets text 417. Every other
      // open failure gets 418 with the system error text.
      if (system && platform::IsPermissionError(attempt.error)) {
        return FillTextFields(Text(417), {{"board", m_boardId}, {"folder", folder}});
      }
      return FillTextFields(Text(418),
                            {{"file", file}, {"error", platform::SystemErrorText(attempt.error)}});
    case LockStatus::kAcquired:
      break;
  }
  // Reached for kAcquired and for lock statuses that no case returns for.
  return Text(401);
}

// Runs its steps in order, and the first failure stops the dialog with an error code: board open
// 1, no files 3, wrong kind 8 (unreadable 3), rebuild 3, load 3, checksum 4. It returns true on
// every path.
bool CNextDlg::OnInitDialog() {
  m_state = DialogState::kInitialising;
  m_window.Show();
  m_window.SetButtonTexts(Text(303), Text(302));
  m_window.EnableStart(false);
  m_window.EnableCancel(true);
  // With changeNoFiles nothing may be written, so the retry counts keep their stored values.
  if (!m_options.changeNoFiles) {
    for (const ComponentTraits& traits : kComponents) WriteRetryCount(0, traits.label);
  }

  AppendStatus(502);
  if (!OpenCamera()) {
    AppendStatus(508);
    std::int32_t code = 0;
    // A nonzero return means the driver filled in `code`.
    const bool known = m_driver.CAM_GetLastErrorEx(m_hCamera, 1, &code) != 0;
    m_failureDriverError = code;
    // A driver that cannot even say its last error gets the table's
    // fallback label rather than a made-up code.
    m_strLog += "\r\n(" + (known ? DriverErrorLabel(code) : std::string("error")) + ")";
    m_window.SetLogText(m_strLog);
    m_window.ShowMessage(BoardOpenMessage(), MessageIcon::kError, MessageButtons::kOk);
    m_errorCode = 1;
    m_state = DialogState::kStopped;
    return true;
  }

  AppendStatus(501);
  AppendStatus(503);
  // Zero means nothing was found. The kComponentFilesPresent bit picks the rebuild path below.
  const int files = m_updateData.FindUpdateFiles();
  if (files == 0) {
    std::error_code failed;
    // The error_code overload does not throw. If the folder cannot be read, the reason names "the
    // working directory" instead.
    const std::string folder = platform::Utf8FromPath(std::filesystem::current_path(failed));
    FailInitialisation(
        403, 3,
        {DataFailureStep::kFindFiles,
         {},
         "no update files in " + (failed ? std::string("the working directory") : folder) +
             ": neither " + kPackageFileName + " nor KXFPGA*.rbf, KXFirm*.s or KXBoot*.s"});
    return true;
  }
  // Without files to change, the rebuilt package stays in memory.
  package::StoredPackage merged;
  bool haveMerged = false;
  std::string packageName = kPackageFileName;
  if (files & kComponentFilesPresent) {
    // Recorded for ComponentFileChoices() before the kind check, so the choices exist whether or
    // not a later step fails.
    m_componentFileChoices = FindComponentFileChoices();
    // A file that cannot be read is no file of the wrong kind: it is the
    // update file that does not open (03), not a name that lies (08).
    if (const KindCheck kinds = m_updateData.CheckKinds(); !kinds) {
      const bool unreadable = kinds.problem == KindProblem::kCannotRead;
      FailInitialisation(unreadable ? 403 : 408, unreadable ? 3 : 8,
                         {DataFailureStep::kKindCheck, kinds.file, ReasonOf(kinds)});
      return true;
    }
    // Both outcomes are tested the same way. MergePackage fills `merged` in memory, while Rebuild
    // writes the package to disk; both are dated today.
    const RebuildOutcome rebuilt = m_options.changeNoFiles
                                       ? m_updateData.MergePackage(platform::TodayLocal(), merged)
                                       : m_updateData.Rebuild(platform::TodayLocal());
    if (!rebuilt) {
      FailInitialisation(403, 3, {DataFailureStep::kRebuild, rebuilt.file, ReasonOf(rebuilt)});
      return true;
    }
    // A non-empty name is the package the rebuild made, and later messages name that file.
    if (!rebuilt.file.empty()) packageName = rebuilt.file;
    haveMerged = m_options.changeNoFiles;
  }

  AppendStatus(501);
  AppendStatus(504);
  // The in-memory package is moved into the loader and is not used again after this.
  const PackageLoad loaded =
      haveMerged ? m_updateData.LoadPackageFromMemory(std::move(merged))  // taken, not copied
                 : m_updateData.LoadPackageHere();
  if (!loaded.path.empty()) packageName = loaded.path;
  if (!loaded) {
    FailInitialisation(
        403, 3,
        {DataFailureStep::kLoad, packageName,
         haveMerged ? "the package merged in memory does not load: " + DescribePackageLoad(loaded)
                    : ReasonOf(packageName, loaded)});
    return true;
  }
  if (const ChecksumCheck checksum = m_updateData.CheckChecksum(); !checksum) {
    FailInitialisation(404, 4,
                       {DataFailureStep::kChecksum, packageName, ReasonOf(packageName, checksum)});
    return true;
  }
  AppendStatus(501);

  char installed[CAM_VERSION_BUFFER_SIZE] = {};
  for (std::int32_t kind : {CAM_VERSION_FPGA, CAM_VERSION_FPGA, CAM_VERSION_FIRM_APPL}) {
    ReadVersion(kind, installed);
  }
  // Forces a terminator, so that strcmp stays inside the buffer even if the driver filled every
  // byte.
  installed[CAM_VERSION_BUFFER_SIZE - 1] = '\0';
  std::int32_t code = 0;
  // The driver's last error after the reads decides m_bFwAreaError. When set, it offers the update
  // even if the versions would not.
  m_driver.CAM_GetLastErrorEx(m_hCamera, 1, &code);
  m_bFwAreaError = code == kCamCameraFwError ? 1 : 0;

  // Only a strictly newer firmware application version, or a firmware area error, makes the dialog
  // ready. An equal or older one shows text 410 and ends the dialog with OK and state kNotNeeded.
  if (CompareWithInstalled(m_updateData.GetFirmApplVersion(), installed) == 1 || m_bFwAreaError) {
    char boot[CAM_VERSION_BUFFER_SIZE] = {};
    ReadVersion(CAM_VERSION_FIRM_BOOT, boot);
    m_window.SetStatusText(Text(204));
    m_window.EnableStart(true);
    m_window.Repaint();
    m_state = DialogState::kReady;
    return true;
  }
  m_window.ShowMessage(Text(410), MessageIcon::kWarning, MessageButtons::kOk);
  m_state = DialogState::kNotNeeded;
  m_window.EndDialog(DialogResult::kOk);
  return true;
}

}  // namespace kx
