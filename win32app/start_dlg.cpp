#include "win32app/start_dlg.h"

#include <string>

#include "win32app/about_dlg.h"
#include "win32app/dialog_owner.h"
#include "win32app/resource.h"
#include "win32app/resource_strings.h"
#include "win32app/text_fit.h"

namespace kx::win32app {
namespace {

HICON LoadApplicationIcon(HINSTANCE module, int widthMetric, int heightMetric) {
  return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                       GetSystemMetrics(widthMetric),
                                       GetSystemMetrics(heightMetric), LR_SHARED));
}

// Each text line of the page and the string it shows, in the order they
// are set.
struct ControlText {
  int control;
  int string;
};
constexpr ControlText kTexts[] = {
    {IDC_START_INTRO, 102},  {IDC_START_CAUTION, 103},    {IDC_START_EXIT_APPS, 104},
    {IDC_START_REBOOT, 105}, {IDC_START_CLICK_NEXT, 106}, {IDOK, 301},
    {IDCANCEL, 302},
};

// The text lines, top to bottom.
constexpr int kTextLines[] = {IDC_START_INTRO, IDC_START_CAUTION, IDC_START_EXIT_APPS,
                              IDC_START_REBOOT, IDC_START_CLICK_NEXT};

}  // namespace

CStartDlg::CStartDlg(HINSTANCE module, Language language, std::function<void()> runUpdateDialog)
    : ModalDialog(module, IDD_START_DIALOG),
      language_(language),
      runUpdateDialog_(std::move(runUpdateDialog)),
      m_hIcon(LoadApplicationIcon(module, SM_CXICON, SM_CYICON)),
      smallIcon_(LoadApplicationIcon(module, SM_CXSMICON, SM_CYSMICON)) {}

BOOL CStartDlg::OnInitDialog() {
  // The About entry goes below a separator at the end of the system menu.
  if (const HMENU systemMenu = GetSystemMenu(Handle(), FALSE); systemMenu != nullptr) {
    const std::wstring about = LoadResourceString(Module(), IDS_ABOUTBOX, language_);
    if (!about.empty()) {
      AppendMenuW(systemMenu, MF_SEPARATOR, 0, nullptr);
      AppendMenuW(systemMenu, MF_STRING, IDM_ABOUTBOX, about.c_str());
    }
  }
  SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
  SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
  // The caption "KX-Update Step1" is the template's and stays in every language.
  for (const ControlText& text : kTexts) {
    SetDlgItemTextW(Handle(), text.control,
                    LoadResourceString(Module(), text.string, language_).c_str());
  }
  FitStaticTexts(Handle(), kTextLines);
  return TRUE;
}

void CStartDlg::OnOK() {
  ShowWindow(Handle(), SW_HIDE);
  if (runUpdateDialog_) runUpdateDialog_();
  EndDialog(IDOK);
}

bool CStartDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) {
  switch (message) {
    case WM_SYSCOMMAND:
      OnSysCommand(wParam, lParam, result);
      return true;
    case WM_PAINT:
      return OnPaint();
    case WM_QUERYDRAGICON:
      // The picture shown while the minimised window is dragged.
      result = reinterpret_cast<INT_PTR>(m_hIcon);
      return true;
    default:
      return false;
  }
}

void CStartDlg::OnSysCommand(WPARAM command, LPARAM, INT_PTR& result) {
  // The system keeps the low four bits of a command for itself.
  if ((command & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about(Module());
    about.DoModal(DefaultOwner());
    result = TRUE;
    return;
  }
  result = FALSE;  // move, close and the rest: the system's own handling
}

bool CStartDlg::OnPaint() {
  if (!IsIconic(Handle())) return false;  // the dialog paints itself
  // Minimised: the icon, centred in the client area.
  PAINTSTRUCT paint;
  const HDC dc = BeginPaint(Handle(), &paint);
  SendMessageW(Handle(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  const int iconWidth = GetSystemMetrics(SM_CXICON);
  const int iconHeight = GetSystemMetrics(SM_CYICON);
  RECT client;
  GetClientRect(Handle(), &client);
  const int x = (client.right - client.left - iconWidth + 1) / 2;
  const int y = (client.bottom - client.top - iconHeight + 1) / 2;
  DrawIcon(dc, x, y, m_hIcon);
  EndPaint(Handle(), &paint);
  return true;
}

}  // namespace kx::win32app
