/*
 * For each listed static control, measures the height its text needs at its current width and
 * grows the control to it. Every sibling whose top is at or below the control's old bottom edge
 * moves down by the same amount. Afterwards the dialog grows by the total, and it moves up by half
 * of it when DS_CENTER is set.
 */
#include "win32app/text_fit.h"

#include <string>

namespace kx::win32app {
namespace {

RECT ChildRect(HWND dialog, HWND child) {
  RECT rect;
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// The height `control`'s text takes when a static text draws it at the
// control's width.
int NeededHeight(HWND control, int width) {
  const int length = GetWindowTextLengthW(control);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(control, text.data(), length + 1);
  // Dropping the terminator lets the empty check and the drawing see only the text.
  text.resize(static_cast<std::size_t>(length));
  if (text.empty()) return 0;
  const HDC dc = GetDC(control);
  const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  // When WM_GETFONT returns no font, the DC keeps its own font and nothing is swapped back
  // afterwards.
  const HGDIOBJ previous = font != nullptr ? SelectObject(dc, font) : nullptr;
  UINT format = DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS;
  // SS_NOPREFIX shows '&' as written, so the measurement must not take it as a mnemonic marker
  // either.
  if ((GetWindowLongW(control, GWL_STYLE) & SS_NOPREFIX) != 0) format |= DT_NOPREFIX;
  RECT rect{0, 0, width, 0};
  DrawTextW(dc, text.c_str(), length, &rect, format);
  if (previous != nullptr) SelectObject(dc, previous);
  ReleaseDC(control, dc);
  return rect.bottom - rect.top;
}

struct MoveBelow {
  HWND dialog;
  HWND grown;
  int from;  // controls whose top is at or below this line move
  int by;
};

BOOL CALLBACK MoveIfBelow(HWND child, LPARAM parameter) {
  const auto* move = reinterpret_cast<const MoveBelow*>(parameter);
  if (child == move->grown || GetParent(child) != move->dialog) return TRUE;
  const RECT rect = ChildRect(move->dialog, child);
  // For example, a text spanning 10..30 that grows to 46 sets from = 30 and by = 16. A button with
  // top 40 then moves to 56, while a control beside the text at top 10 stays where it is.
  if (rect.top >= move->from) {
    SetWindowPos(child, nullptr, rect.left, rect.top + move->by, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return TRUE;
}

}  // namespace

int FitStaticTexts(HWND dialog, std::span<const int> controls) {
  int added = 0;
  for (const int id : controls) {
    const HWND control = GetDlgItem(dialog, id);
    if (control == nullptr) continue;
    const RECT rect = ChildRect(dialog, control);
    const int height = rect.bottom - rect.top;
    const int needed = NeededHeight(control, rect.right - rect.left);
    if (needed <= height) continue;
    const int grow = needed - height;
    SetWindowPos(control, nullptr, 0, 0, rect.right - rect.left, needed,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Each later control in the list is read anew with ChildRect, so it is measured where the
    // earlier moves have put it.
    MoveBelow move{dialog, control, rect.bottom, grow};
    EnumChildWindows(dialog, MoveIfBelow, reinterpret_cast<LPARAM>(&move));
    added += grow;
  }
  if (added > 0) {
    RECT window;
    GetWindowRect(dialog, &window);
    const bool centred = (GetWindowLongW(dialog, GWL_STYLE) & DS_CENTER) != 0;
    // Moving up by half the growth keeps the dialog's centre in place: adding 40 pixels moves its
    // top up 20.
    SetWindowPos(dialog, nullptr, window.left, window.top - (centred ? added / 2 : 0),
                 window.right - window.left, window.bottom - window.top + added,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return added;
}

}  // namespace kx::win32app
