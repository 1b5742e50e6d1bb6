#include "win32app/next_dlg_window.h"

#include <algorithm>

#include "camera/text_fields.h"
#include "platform/executable_name.h"
#include "platform/win32/utf16.h"
#include "win32app/dialog_pixels.h"
#include "win32app/message_wait.h"
#include "win32app/resource.h"
#include "win32app/resource_strings.h"
#include "win32app/select_dlg.h"

namespace kx::win32app {
namespace {

// The version table and the time estimate: the dialog never shows them.
// (The "min." label is hidden in the template itself.)
constexpr int kUnusedControls[] = {
    IDC_NEXT_LABEL_FPGA1,     IDC_NEXT_LABEL_FPGA2,    IDC_NEXT_LABEL_APPL,
    IDC_NEXT_LABEL_BOOT,      IDC_NEXT_MARK_FPGA1,     IDC_NEXT_MARK_FPGA2,
    IDC_NEXT_MARK_APPL,       IDC_NEXT_MARK_BOOT,      IDC_NEXT_HEAD_INSTALLED,
    IDC_NEXT_HEAD_FILE,       IDC_NEXT_ESTIMATE,       IDC_NEXT_INSTALLED_FPGA1,
    IDC_NEXT_INSTALLED_FPGA2, IDC_NEXT_INSTALLED_APPL, IDC_NEXT_INSTALLED_BOOT,
    IDC_NEXT_FILE_FPGA1,      IDC_NEXT_FILE_FPGA2,     IDC_NEXT_FILE_APPL,
    IDC_NEXT_FILE_BOOT,
};

// The compacted window, in the dialog's pixels with its template font at
// 100 % (DialogPixels): its height, and where the controls it keeps go
// inside it (their sizes stay).
constexpr int kCompactHeight = 210;
struct Placement {
  int control;
  int x;
  int y;
};
constexpr Placement kPlacements[] = {
    {IDC_NEXT_LOG, 10, 20},
    {IDC_NEXT_STATUS, 10, 120},
    {IDOK, 260, 140},
    {IDCANCEL, 340, 140},
};
// Space kept between the bar and the controls above and below it, the
// bar's least height, and the gap between the board line and Start.
constexpr int kBarGap = 2;
constexpr int kBarLeastHeight = 8;
constexpr int kBoardLineGap = 8;

// Posted to the dialog to give Cancel the focus when no enabled control has
// it; at WM_USER and above, so the run's wait leaves it for later.
constexpr UINT kFocusCancel = WM_APP + 1;

// The line under the log that names the opened board ("Board: {board}").
constexpr int kBoardLineText = 430;

// An edit control breaks lines at CR LF only; the log's texts may hold a
// bare LF.
std::wstring EditControlText(const std::string& text) {
  const std::wstring wide = platform::Utf8ToUtf16(text);
  std::wstring shown;
  shown.reserve(wide.size());
  for (std::size_t i = 0; i < wide.size(); ++i) {
    if (wide[i] == L'\n' && (i == 0 || wide[i - 1] != L'\r')) shown += L'\r';
    shown += wide[i];
  }
  return shown;
}

RECT ChildRect(HWND dialog, HWND child) {
  RECT rect;
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

}  // namespace

CNextDlgWindow::CNextDlgWindow(HINSTANCE module, CameraDriver& driver, NextDlgOptions options)
    : ModalDialog(module, IDD_NEXT_DIALOG),
      language_(options.language),
      caption_(platform::Utf8ToUtf16(platform::ExecutableBaseName())) {
  m_logic = std::make_unique<CNextDlg>(driver, *this, std::move(options));
}

CNextDlgWindow::~CNextDlgWindow() { m_logic.reset(); }

BOOL CNextDlgWindow::OnInitDialog() {
  HideUnusedControls();
  Compact();
  AddProgressAndBoardLine();
  m_logic->OnInitDialog();
  return TRUE;
}

void CNextDlgWindow::HideUnusedControls() {
  for (const int control : kUnusedControls) ShowWindow(GetDlgItem(Handle(), control), SW_HIDE);
}

void CNextDlgWindow::Compact() {
  const DialogPixels pixels(Handle());
  RECT window;
  GetWindowRect(Handle(), &window);
  SetWindowPos(Handle(), nullptr, 0, 0, window.right - window.left, pixels.Y(kCompactHeight),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (const Placement& place : kPlacements) {
    SetWindowPos(GetDlgItem(Handle(), place.control), nullptr, pixels.X(place.x), pixels.Y(place.y),
                 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void CNextDlgWindow::AddProgressAndBoardLine() {
  const DialogPixels pixels(Handle());
  const HWND log = GetDlgItem(Handle(), IDC_NEXT_LOG);
  const HWND status = GetDlgItem(Handle(), IDC_NEXT_STATUS);
  const HWND start = GetDlgItem(Handle(), IDOK);
  RECT logRect = ChildRect(Handle(), log);
  const RECT statusRect = ChildRect(Handle(), status);
  const RECT startRect = ChildRect(Handle(), start);

  // The bar fills the room between the log and the status line. Where a
  // large font left too little room there, the log gives up the rest.
  const int gap = pixels.Y(kBarGap);
  const int barBottom = statusRect.top - gap;
  const int leastHeight = pixels.Y(kBarLeastHeight);
  if (barBottom - (logRect.bottom + gap) < leastHeight) {
    logRect.bottom = barBottom - leastHeight - gap;
    SetWindowPos(log, nullptr, 0, 0, logRect.right - logRect.left, logRect.bottom - logRect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  const int barTop = logRect.bottom + gap;
  progress_ = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD, logRect.left, barTop,
                              logRect.right - logRect.left, barBottom - barTop, Handle(),
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_NEXT_PROGRESS)),
                              Module(), nullptr);
  SendMessageW(progress_, PBM_SETRANGE32, 0, 100);

  // The board line sits left of the buttons, on the status line's font.
  const int lineHeight = statusRect.bottom - statusRect.top;
  const int lineTop = startRect.top + (startRect.bottom - startRect.top - lineHeight) / 2;
  const int lineWidth =
      std::max<int>(0, static_cast<int>(startRect.left - pixels.X(kBoardLineGap) - logRect.left));
  board_ = CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS,
                           logRect.left, lineTop, lineWidth, lineHeight, Handle(),
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_NEXT_BOARD)), Module(),
                           nullptr);
  SendMessageW(board_, WM_SETFONT, SendMessageW(Handle(), WM_GETFONT, 0, 0), FALSE);
}

bool CNextDlgWindow::Running() const {
  return m_logic && m_logic->State() == DialogState::kRunning;
}

void CNextDlgWindow::OnOK() { m_logic->OnStart(); }

void CNextDlgWindow::OnCancel() {
  if (Running()) return;
  ModalDialog::EndDialog(IDCANCEL);
}

void CNextDlgWindow::Show() {
  ShowWindow(Handle(), SW_SHOW);
  UpdateWindow(Handle());
}

void CNextDlgWindow::SetLogText(const std::string& text) {
  const HWND log = GetDlgItem(Handle(), IDC_NEXT_LOG);
  SetWindowTextW(log, EditControlText(text).c_str());
  // The end of the log, where the latest step is, stays in view.
  const LRESULT length = GetWindowTextLengthW(log);
  SendMessageW(log, EM_SETSEL, static_cast<WPARAM>(length), length);
  SendMessageW(log, EM_SCROLLCARET, 0, 0);
}

void CNextDlgWindow::ShowProgress(const std::string& logWithProgress, std::int32_t percent) {
  InvalidateRect(Handle(), nullptr, TRUE);
  SetLogText(logWithProgress);
  ShowWindow(progress_, SW_SHOWNA);
  SendMessageW(progress_, PBM_SETPOS,
               static_cast<WPARAM>(std::clamp<std::int32_t>(percent, 0, 100)), 0);
}

void CNextDlgWindow::ShowBoard(const std::string& boardId) {
  const std::string line =
      FillTextFields(platform::Utf16ToUtf8(LoadResourceString(Module(), kBoardLineText, language_)),
                     {{"board", boardId}});
  SetWindowTextW(board_, platform::Utf8ToUtf16(line).c_str());
  ShowWindow(board_, boardId.empty() ? SW_HIDE : SW_SHOWNA);
}

void CNextDlgWindow::SetStatusText(const std::string& text) {
  SetDlgItemTextW(Handle(), IDC_NEXT_STATUS, platform::Utf8ToUtf16(text).c_str());
}

void CNextDlgWindow::SetButtonTexts(const std::string& start, const std::string& cancel) {
  SetDlgItemTextW(Handle(), IDOK, platform::Utf8ToUtf16(start).c_str());
  SetDlgItemTextW(Handle(), IDCANCEL, platform::Utf8ToUtf16(cancel).c_str());
}

void CNextDlgWindow::EnableStart(bool on) { EnableWindow(GetDlgItem(Handle(), IDOK), on); }

void CNextDlgWindow::EnableCancel(bool on) {
  EnableWindow(GetDlgItem(Handle(), IDCANCEL), on);
  if (on) PostMessageW(Handle(), kFocusCancel, 0, 0);
}

bool CNextDlgWindow::OnMessage(UINT message, WPARAM wParam, LPARAM, INT_PTR& result) {
  switch (message) {
    case WM_ACTIVATE:
      // Coming back from a message box, the system gives the focus back to
      // the control that had it before, which may be a disabled button now.
      if (LOWORD(wParam) != WA_INACTIVE) PostMessageW(Handle(), kFocusCancel, 0, 0);
      return false;
    case kFocusCancel:
      FocusCancelWhenNothingElseHasIt();
      result = TRUE;
      return true;
    default:
      return false;
  }
}

void CNextDlgWindow::FocusCancelWhenNothingElseHasIt() {
  // Disabling the buttons took the keyboard focus away (to nothing, to the
  // dialog, or, handed back after a message box, to a hidden label); Cancel,
  // the way out after a failed or declined run, takes it, once the dialog is
  // the active window again (not while a message box is up over it).
  const HWND cancel = GetDlgItem(Handle(), IDCANCEL);
  if (GetActiveWindow() != Handle() || !IsWindowEnabled(cancel)) return;
  const HWND focus = GetFocus();
  if (focus != nullptr && IsChild(Handle(), focus) && IsWindowVisible(focus) &&
      IsWindowEnabled(focus)) {
    return;
  }
  SendMessageW(Handle(), WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(cancel), TRUE);
}

void CNextDlgWindow::Repaint() {
  // The long steps run on this thread without taking messages: paint now.
  RedrawWindow(Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

MessageAnswer CNextDlgWindow::ShowMessage(const std::string& text, MessageIcon icon,
                                          MessageButtons buttons) {
  const int result = SystemMessageBox(Handle(), platform::Utf8ToUtf16(text), caption_,
                                      MessageBoxStyle(icon, buttons));
  return MessageBoxAnswer(result, buttons);
}

std::optional<std::string> CNextDlgWindow::ChooseBoard(const std::vector<std::string>& ids) {
  CSelectDlg select(Module(), ids, language_);
  if (select.DoModal(Handle()) != IDOK) return std::nullopt;
  return select.GetSelectedBoard();
}

WaitOutcome CNextDlgWindow::WaitForWake(std::optional<std::chrono::milliseconds> timeout) {
  // The wait sleeps on the driver's event and on the thread's input at
  // once, and wakes for whichever comes.
  switch (WaitDispatchingMessages(waker_.handle(), timeout)) {
    case MessageWaitResult::kSignalled:
      return WaitOutcome::kSignalled;
    case MessageWaitResult::kQuit:
      return WaitOutcome::kQuit;
    case MessageWaitResult::kTimedOut:
    case MessageWaitResult::kFailed:
      break;
  }
  // A failed wait ends like one that timed out: the run reads what it has.
  return WaitOutcome::kTimedOut;
}

void CNextDlgWindow::EndDialog(DialogResult result) {
  ModalDialog::EndDialog(result == DialogResult::kOk ? IDOK : IDCANCEL);
}

}  // namespace kx::win32app
