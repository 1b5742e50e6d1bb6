/*
 * Maps the dialog's icon and button choices to a MessageBoxW style, shows the box, and maps its
 * result back to an answer.
 */
#include "win32app/message_box.h"

namespace kx::win32app {

UINT MessageBoxStyle(MessageIcon icon, MessageButtons buttons) {
  UINT style = buttons == MessageButtons::kYesNo ? MB_YESNO : MB_OK;
  switch (icon) {
    case MessageIcon::kError:
      return style | MB_ICONERROR;
    case MessageIcon::kQuestion:
      return style | MB_ICONQUESTION;
    case MessageIcon::kInformation:
      return style | MB_ICONINFORMATION;
    case MessageIcon::kWarning:
    case MessageIcon::kNone:
      break;
  }
  // Both kWarning and kNone leave the switch and get the warning icon here.
  return style | MB_ICONWARNING;
}

MessageAnswer MessageBoxAnswer(int result, MessageButtons buttons) {
  if (buttons == MessageButtons::kOk) return MessageAnswer::kOk;
  // A failed box returns 0, which is not IDYES and so reads as No.
  return result == IDYES ? MessageAnswer::kYes : MessageAnswer::kNo;
}

int SystemMessageBox(HWND owner, const std::wstring& text, const std::wstring& caption,
                     UINT style) {
  return MessageBoxW(owner, text.c_str(), caption.c_str(), style);
}

}  // namespace kx::win32app
