/*
 * Helpers that let a test find the windows of one process and drive them with messages alone.
 * DialogRobot lists the visible top-level windows of its process id and polls that list through
 * WaitFor until a predicate matches or the guard runs out. Message boxes it has handed out are
 * kept in answered_, so each box is returned once. Reads go through SendMessageTimeoutW, so a hung
 * window yields empty text, not a hung test. Clicks are posted WM_COMMAND BN_CLICKED messages, so
 * they return before the dialog acts.
 */
#include "win32app/testing/dialog_robot.h"

#include <algorithm>

#include "platform/win32/utf16.h"

namespace kx::win32app::testing {
namespace {

// A window of another process answers a sent message only while its thread
// takes messages; this is how long a read may wait for that.
constexpr UINT kSendGuardMs = 30000;

// The text of a message box, and the id of the static that shows it.
constexpr int kMessageBoxText = 0xFFFF;
// The board choice's list.
constexpr int kBoardList = 1013;

// The process whose windows count, and the matches EnumWindows collected, in its order.
struct Search {
  DWORD processId;
  std::vector<HWND> found;
};

// Returns TRUE for every window so the enumeration never stops early.
BOOL CALLBACK CollectShown(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->processId && IsWindowVisible(window)) search->found.push_back(window);
  return TRUE;
}

// Collects the ids of visible buttons in child enumeration order, and takes the icon of an SS_ICON
// static. If that send times out, icon stays 0 and box->icon is null.
BOOL CALLBACK CollectButtons(HWND child, LPARAM parameter) {
  auto* box = reinterpret_cast<MessageBoxView*>(parameter);
  wchar_t type[16] = {};
  GetClassNameW(child, type, 16);
  if (lstrcmpiW(type, L"Button") == 0 && IsWindowVisible(child)) {
    box->buttons.push_back(GetDlgCtrlID(child));
  } else if (lstrcmpiW(type, L"Static") == 0 &&
             (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
    DWORD_PTR icon = 0;
    SendMessageTimeoutW(child, STM_GETICON, 0, 0, SMTO_NORMAL, kSendGuardMs, &icon);
    box->icon = reinterpret_cast<HICON>(icon);
  }
  return TRUE;
}

}  // namespace

// Only top-level windows are listed, and only those both visible and owned by processId_.
std::vector<HWND> DialogRobot::ShownWindows() const {
  Search search{processId_, {}};
  EnumWindows(CollectShown, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The first match in EnumWindows order wins. nullptr means nothing matched before the guard ran
// out.
HWND DialogRobot::WaitForWindow(const std::function<bool(HWND)>& match,
                                std::chrono::milliseconds guard) const {
  HWND found = nullptr;
  WaitFor(
      [&] {
        for (const HWND window : ShownWindows()) {
          if (match(window)) {
            found = window;
            return true;
          }
        }
        return false;
      },
      guard);
  return found;
}

HWND DialogRobot::WaitForCaption(const std::wstring& caption,
                                 std::chrono::milliseconds guard) const {
  return WaitForWindow(
      [&](HWND window) { return platform::Utf8ToUtf16(WindowText(window)) == caption; }, guard);
}

std::optional<MessageBoxView> DialogRobot::WaitForMessageBox(std::chrono::milliseconds guard) {
  const HWND window = WaitForWindow(
      [&](HWND candidate) {
        // Skipping boxes already returned keeps a box that is still closing from being handed out
        // a second time. answered_ only grows.
        return IsMessageBox(candidate) &&
               std::find(answered_.begin(), answered_.end(), candidate) == answered_.end();
      },
      guard);
  if (window == nullptr) return std::nullopt;
  answered_.push_back(window);
  MessageBoxView box;
  box.window = window;
  box.caption = WindowText(window);
  box.text = ControlText(window, kMessageBoxText);
  EnumChildWindows(window, CollectButtons, reinterpret_cast<LPARAM>(&box));
  return box;
}

bool DialogRobot::Answer(const MessageBoxView& box, int button) const {
  // Posted, not sent, so this thread is not held up while the box handles the click.
  PostMessageW(box.window, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(box.window, button)));
  // Counts a box as answered once it is destroyed or merely hidden.
  return WaitFor([&] { return !IsWindow(box.window) || !IsWindowVisible(box.window); });
}

bool IsMessageBox(HWND window) {
  wchar_t type[16] = {};
  GetClassNameW(window, type, 16);
  // #32770 alone matches any dialog. The text static with id 0xFFFF is what marks a message box.
  return lstrcmpW(type, L"#32770") == 0 && GetDlgItem(window, kMessageBoxText) != nullptr;
}

bool IsBoardChoice(HWND window) {
  const HWND list = GetDlgItem(window, kBoardList);
  wchar_t type[16] = {};
  if (list != nullptr) GetClassNameW(list, type, 16);
  // Without control 1013, type stays empty, the comparison fails and the result is false.
  return lstrcmpiW(type, L"ComboBox") == 0;
}

std::string WindowText(HWND window) {
  DWORD_PTR length = 0;
  // A failed or timed-out send gives an empty string.
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kSendGuardMs, &length)) {
    return {};
  }
  // One extra character leaves room for WM_GETTEXT's terminator.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                      SMTO_NORMAL, kSendGuardMs, &copied);
  // The text may change between the two sends. Taking the smaller count keeps only copied
  // characters. For example, length 5 and copied 3 leaves 3, and a timed-out WM_GETTEXT leaves
  // copied 0, so the text is empty.
  text.resize(std::min<std::size_t>(copied, length));
  return platform::Utf16ToUtf8(text);
}

std::string ControlText(HWND dialog, int control) {
  const HWND child = GetDlgItem(dialog, control);
  return child != nullptr ? WindowText(child) : std::string();
}

bool ControlEnabled(HWND dialog, int control) {
  const HWND child = GetDlgItem(dialog, control);
  return child != nullptr && IsWindowEnabled(child);
}

bool ControlShown(HWND dialog, int control) {
  const HWND child = GetDlgItem(dialog, control);
  return child != nullptr && IsWindowVisible(child);
}

RECT ControlRect(HWND dialog, int control) {
  RECT rect{};
  if (const HWND child = GetDlgItem(dialog, control); child != nullptr) {
    GetWindowRect(child, &rect);
    // The RECT is treated as two POINTs and mapped from screen to dialog client coordinates. A
    // missing control leaves an all-zero rect.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
  }
  return rect;
}

void Click(HWND dialog, int control) {
  // If the control does not exist, lParam is null and the command is still posted.
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(control, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dialog, control)));
}

bool WaitFor(const std::function<bool()>& state, std::chrono::milliseconds guard) {
  return kx::testing::WaitUntil(state, guard);
}

}  // namespace kx::win32app::testing
