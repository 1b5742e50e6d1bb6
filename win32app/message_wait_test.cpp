// The run's wait: it ends on the event or on WM_QUIT, and keeps the thread's
// windows alive in between.
#include "win32app/message_wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace kx::win32app {
namespace {

using namespace std::chrono_literals;

// An auto-reset event, closed at the end of the test.
class Event {
 public:
  Event() : handle_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  ~Event() { CloseHandle(handle_); }
  HANDLE handle() const { return handle_; }
  bool IsSet() const { return WaitForSingleObject(handle_, 0) == WAIT_OBJECT_0; }

 private:
  HANDLE handle_;
};

// A window of this thread that records the messages dispatched to it and
// sets the event when told to.
class RecordingWindow {
 public:
  static constexpr UINT kSetEvent = WM_APP + 1;

  explicit RecordingWindow(HANDLE event) : event_(event) {
    WNDCLASSW type{};
    type.lpfnWndProc = &RecordingWindow::Procedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.lpszClassName = L"KxWaitTestWindow";
    RegisterClassW(&type);
    window_ = CreateWindowExW(0, type.lpszClassName, L"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                              nullptr, type.hInstance, nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~RecordingWindow() { DestroyWindow(window_); }

  HWND handle() const { return window_; }
  std::vector<UINT> seen;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<RecordingWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr && (message == WM_COMMAND || message == WM_CHAR || message == kSetEvent ||
                            message == WM_SETTEXT)) {
      self->seen.push_back(message);
      if (message == WM_COMMAND) SetEvent(self->event_);
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  HANDLE event_;
  HWND window_ = nullptr;
};

bool QueueHolds(UINT message) {
  MSG found;
  return PeekMessageW(&found, nullptr, message, message, PM_NOREMOVE) != FALSE;
}

TEST(WaitDispatchingMessages, AnEventSetBeforehandEndsTheWaitAndIsReset) {
  Event event;
  SetEvent(event.handle());
  EXPECT_EQ(WaitDispatchingMessages(event.handle(), std::nullopt), MessageWaitResult::kSignalled);
  EXPECT_FALSE(event.IsSet());
}

TEST(WaitDispatchingMessages, AnEventSetByAnotherThreadEndsTheWait) {
  Event event;
  std::thread driver([&] { SetEvent(event.handle()); });
  EXPECT_EQ(WaitDispatchingMessages(event.handle(), std::nullopt), MessageWaitResult::kSignalled);
  driver.join();
  EXPECT_FALSE(event.IsSet());
}

// A quit request ends the wait as well, and is used up by it.
TEST(WaitDispatchingMessages, QuitEndsTheWaitAndIsTakenFromTheQueue) {
  Event event;
  PostQuitMessage(3);
  EXPECT_EQ(WaitDispatchingMessages(event.handle(), std::nullopt), MessageWaitResult::kQuit);
  EXPECT_FALSE(QueueHolds(WM_QUIT));
  EXPECT_FALSE(event.IsSet());
}

// Posted messages below WM_USER reach their window while the wait goes on;
// here the window's handler sets the event, which then ends the wait.
TEST(WaitDispatchingMessages, PostedMessagesAreDispatchedWhileWaiting) {
  Event event;
  RecordingWindow window(event.handle());
  std::thread user([&] { PostMessageW(window.handle(), WM_COMMAND, 1, 0); });
  EXPECT_EQ(WaitDispatchingMessages(event.handle(), std::nullopt), MessageWaitResult::kSignalled);
  user.join();
  EXPECT_EQ(window.seen, std::vector<UINT>{WM_COMMAND});
}

// Keys are translated: a posted key press reaches the window as a character.
TEST(WaitDispatchingMessages, KeysAreTranslatedToCharacters) {
  Event event;
  RecordingWindow window(event.handle());
  PostMessageW(window.handle(), WM_KEYDOWN, 'A', 1);
  PostMessageW(window.handle(), WM_COMMAND, 1, 0);
  EXPECT_EQ(WaitDispatchingMessages(event.handle(), std::nullopt), MessageWaitResult::kSignalled);
  // The character is posted behind the command, and still dispatched before
  // the wait looks at the event again.
  EXPECT_EQ(std::count(window.seen.begin(), window.seen.end(), WM_CHAR), 1) << window.seen.size();
  EXPECT_EQ(std::count(window.seen.begin(), window.seen.end(), WM_COMMAND), 1);
}

// A message sent from another thread is answered during the wait: the
// sender is not held up until the run ends.
TEST(WaitDispatchingMessages, SentMessagesAreAnsweredWhileWaiting) {
  Event event;
  RecordingWindow window(event.handle());
  std::atomic<bool> answered{false};
  std::thread other([&] {
    SendMessageW(window.handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"moved"));
    answered = true;
    SetEvent(event.handle());
  });
  EXPECT_EQ(WaitDispatchingMessages(event.handle(), std::nullopt), MessageWaitResult::kSignalled);
  other.join();
  EXPECT_TRUE(answered.load());
  EXPECT_EQ(window.seen, std::vector<UINT>{WM_SETTEXT});
}

// A window's own messages (WM_USER and above) stay in the queue for the
// dialog's loop; they do not wake the wait again and are not dispatched.
TEST(WaitDispatchingMessages, MessagesFromWmUserOnStayQueued) {
  Event event;
  RecordingWindow window(event.handle());
  PostMessageW(window.handle(), RecordingWindow::kSetEvent, 0, 0);
  PostMessageW(window.handle(), WM_COMMAND, 1, 0);
  EXPECT_EQ(WaitDispatchingMessages(event.handle(), std::nullopt), MessageWaitResult::kSignalled);
  EXPECT_EQ(window.seen, std::vector<UINT>{WM_COMMAND});
  EXPECT_TRUE(QueueHolds(RecordingWindow::kSetEvent));
  MSG left;
  while (PeekMessageW(&left, nullptr, 0, 0, PM_REMOVE)) {
  }
}

TEST(WaitDispatchingMessages, ALimitEndsAWaitForAnEventThatNeverComes) {
  Event event;
  EXPECT_EQ(WaitDispatchingMessages(event.handle(), 20ms), MessageWaitResult::kTimedOut);
  EXPECT_EQ(WaitDispatchingMessages(event.handle(), 0ms), MessageWaitResult::kTimedOut);
}

TEST(WaitDispatchingMessages, AWaitOnNoEventFails) {
  EXPECT_EQ(WaitDispatchingMessages(nullptr, std::nullopt), MessageWaitResult::kFailed);
}

}  // namespace
}  // namespace kx::win32app
