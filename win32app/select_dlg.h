// CSelectDlg: the choice of one board among several. A drop-down list of
// the ids, sorted, the first preselected and the list disabled with fewer
// than two; OK chooses; Esc and the close box cancel (there is no Cancel
// button).
#pragma once

#include <string>
#include <vector>

#include "res/string_table.h"
#include "win32app/modal_dialog.h"

namespace kx::win32app {

class CSelectDlg : public ModalDialog {
 public:
  // The ids are copied; the dialog lists them as they are.
  CSelectDlg(HINSTANCE module, std::vector<std::string> boardIds, Language language);

  // The id chosen with OK, byte for byte one of the listed ids; empty before.
  std::string GetSelectedBoard() const { return m_strBoard; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;  // OnChoose

 private:
  std::vector<std::string> m_boardIds;
  Language language_;
  std::string m_strBoard;
};

}  // namespace kx::win32app
