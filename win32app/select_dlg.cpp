#include "win32app/select_dlg.h"

#include "platform/win32/utf16.h"
#include "win32app/resource.h"
#include "win32app/resource_strings.h"
#include "win32app/text_fit.h"

namespace kx::win32app {

CSelectDlg::CSelectDlg(HINSTANCE module, std::vector<std::string> boardIds, Language language)
    : ModalDialog(module, IDD_SELECT_DIALOG),
      m_boardIds(std::move(boardIds)),
      language_(language) {}

BOOL CSelectDlg::OnInitDialog() {
  SetWindowTextW(Handle(), LoadResourceString(Module(), 601, language_).c_str());
  SetDlgItemTextW(Handle(), IDC_SELECT_PROMPT,
                  LoadResourceString(Module(), 206, language_).c_str());
  const HWND list = GetDlgItem(Handle(), IDC_SELECT_BOARDS);
  // The list sorts its entries itself. Each entry remembers which id it
  // shows, so OK hands back that id as the driver reported it, whatever its
  // bytes looked like on screen.
  for (std::size_t i = 0; i < m_boardIds.size(); ++i) {
    const LRESULT at =
        SendMessageW(list, CB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(platform::Utf8ToUtf16(m_boardIds[i]).c_str()));
    if (at >= 0)
      SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
  }
  if (m_boardIds.size() < 2) EnableWindow(list, FALSE);
  SendMessageW(list, CB_SETCURSEL, 0, 0);
  return TRUE;
}

void CSelectDlg::OnOK() {
  const HWND list = GetDlgItem(Handle(), IDC_SELECT_BOARDS);
  const LRESULT selected = SendMessageW(list, CB_GETCURSEL, 0, 0);
  // With an empty list there is nothing to choose: OK then does nothing.
  if (selected == CB_ERR) return;
  const LRESULT index = SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(selected), 0);
  if (index < 0 || static_cast<std::size_t>(index) >= m_boardIds.size()) return;
  m_strBoard = m_boardIds[static_cast<std::size_t>(index)];
  EndDialog(IDOK);
}

}  // namespace kx::win32app
