/*
 * Gathers the dialog's visible controls with their rectangles in client coordinates, then checks
 * each one against the client area. For a left, centred or right static it also measures the
 * height its wrapped text needs. Every pair is compared once for overlap, and each finding becomes
 * a sentence naming the control's id and text.
 */
#include "win32app/testing/layout_check.h"

#include "win32app/testing/dialog_robot.h"

namespace kx::win32app::testing {
namespace {

struct Control {
  HWND window;
  int id;
  RECT rect;
};

BOOL CALLBACK CollectControls(HWND child, LPARAM parameter) {
  auto* controls = reinterpret_cast<std::vector<Control>*>(parameter);
  const HWND dialog = GetParent(child);
  if (!IsWindowVisible(child)) return TRUE;
  RECT rect;
  GetWindowRect(child, &rect);
  // MapWindowPoints treats the RECT as two POINTs and moves them from screen into client
  // coordinates. For example, a control at screen (310, 220) in a client area whose origin is at
  // screen (300, 200) gets left 10, top 20.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  controls->push_back({child, GetDlgCtrlID(child), rect});
  return TRUE;
}

bool IsWrappedStatic(HWND control) {
  wchar_t type[16] = {};
  GetClassNameW(control, type, 16);
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  // Only these three kinds are measured; other static kinds, such as SS_LEFTNOWORDWRAP or SS_ICON,
  // fall outside the height check.
  const LONG kind = style & SS_TYPEMASK;
  return lstrcmpiW(type, L"Static") == 0 &&
         (kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT);
}

int TextHeight(HWND control, int width) {
  const int length = GetWindowTextLengthW(control);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(control, text.data(), length + 1);
  const HDC dc = GetDC(control);
  const HGDIOBJ old =
      SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  RECT rect{0, 0, width, 0};
  // DT_CALCRECT sets the rectangle's bottom without drawing anything, so rect.bottom is the height
  // the text wraps to at this width in the control's font.
  DrawTextW(dc, text.c_str(), length, &rect, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return rect.bottom;
}

std::string Name(const Control& control) {
  return "control " + std::to_string(control.id) + " (\"" + WindowText(control.window) + "\")";
}

}  // namespace

std::vector<std::string> LayoutProblems(HWND dialog) {
  std::vector<Control> controls;
  EnumChildWindows(dialog, CollectControls, reinterpret_cast<LPARAM>(&controls));
  // Only the dialog's own controls, not the parts of a combo box.
  std::erase_if(controls, [&](const Control& c) { return GetParent(c.window) != dialog; });
  RECT client;
  GetClientRect(dialog, &client);
  std::vector<std::string> problems;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const Control& c = controls[i];
    if (c.rect.left < 0 || c.rect.top < 0 || c.rect.right > client.right ||
        c.rect.bottom > client.bottom) {
      problems.push_back(Name(c) + " reaches outside the client area");
    }
    if (IsWrappedStatic(c.window)) {
      const int needed = TextHeight(c.window, c.rect.right - c.rect.left);
      if (needed > c.rect.bottom - c.rect.top) {
        problems.push_back(Name(c) + " needs " + std::to_string(needed) + " pixels, has " +
                           std::to_string(c.rect.bottom - c.rect.top));
      }
    }
    // Starting at i + 1 compares each pair once, so two overlapping controls give a single
    // sentence.
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      RECT both;
      if (IntersectRect(&both, &c.rect, &controls[j].rect)) {
        problems.push_back(Name(c) + " overlaps " + Name(controls[j]));
      }
    }
  }
  return problems;
}

}  // namespace kx::win32app::testing
