#include "platform/interrupt_watch.h"

#include <windows.h>

#include <mutex>
#include <thread>

namespace kx::platform {
namespace {

// What the console's control handler signals. The system calls the handler
// on a thread of its own, which may still run after the watch has ended, so
// the two events are made once and never closed.
struct HandlerEvents {
  std::mutex mutex;
  bool watching = false;      // a watch lives
  HANDLE caught = nullptr;    // auto-reset: an interrupt arrived
  HANDLE released = nullptr;  // manual-reset: the watch has ended
};
HandlerEvents g_handler;

BOOL WINAPI OnConsoleControl(DWORD type) {
  HANDLE caught = nullptr;
  HANDLE released = nullptr;
  {
    std::lock_guard lock(g_handler.mutex);
    if (g_handler.watching) {
      caught = g_handler.caught;
      released = g_handler.released;
    }
  }
  switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      if (caught != nullptr) ::SetEvent(caught);
      return TRUE;  // handled: the process goes on
    case CTRL_CLOSE_EVENT:
      // The console is going away. The system ends the process once this
      // returns, or some seconds after the close whatever it does: holding
      // on here until the watch ends lets a write that finishes within that
      // time complete. Nobody reads a notice in a closed console.
      if (released != nullptr) ::WaitForSingleObject(released, INFINITE);
      return TRUE;
    default:
      return FALSE;  // log-off and shutdown: the next handler (the default) decides
  }
}

}  // namespace

// The handler's event is read by a thread of the watch's own, which tells
// the listener and passes each interrupt on to a manual-reset event, the one
// that waiters watch and TakeInterrupts resets.
struct InterruptWatch::State {
  HANDLE notices = nullptr;  // the waitable
  HANDLE stop = nullptr;     // ends the thread
  std::function<void()> onInterrupt;
  std::thread listener;
  std::mutex takeMutex;  // one TakeInterrupts at a time

  void Listen(HANDLE caught) {
    const HANDLE handles[2] = {stop, caught};
    for (;;) {
      const DWORD woke = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
      if (woke != WAIT_OBJECT_0 + 1) return;
      ::SetEvent(notices);
      if (onInterrupt) onInterrupt();
    }
  }

  ~State() {
    for (HANDLE handle : {notices, stop}) {
      if (handle != nullptr) ::CloseHandle(handle);
    }
  }
};

InterruptWatch::InterruptWatch(std::function<void()> onInterrupt)
    : state_(std::make_unique<State>()) {
  State& state = *state_;
  HANDLE caught = nullptr;
  {
    std::lock_guard lock(g_handler.mutex);
    if (g_handler.caught == nullptr)
      g_handler.caught = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (g_handler.released == nullptr) {
      g_handler.released = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    }
    if (g_handler.caught != nullptr) ::ResetEvent(g_handler.caught);  // one of an earlier watch
    if (g_handler.released != nullptr) ::ResetEvent(g_handler.released);
    g_handler.watching = true;
    caught = g_handler.caught;
  }
  state.notices = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  state.stop = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (caught != nullptr && state.notices != nullptr && state.stop != nullptr) {
    state.onInterrupt = std::move(onInterrupt);
    state.listener = std::thread([&state, caught] { state.Listen(caught); });
    waitable_ = reinterpret_cast<NativeHandle>(state.notices);
  }
  // Installed also without the events: the interrupts are then held off
  // without a notice.
  ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

InterruptWatch::~InterruptWatch() {
  ::SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  {
    std::lock_guard lock(g_handler.mutex);
    g_handler.watching = false;
    // A close that waits in the handler may now end the process.
    if (g_handler.released != nullptr) ::SetEvent(g_handler.released);
  }
  State& state = *state_;
  if (state.listener.joinable()) {
    ::SetEvent(state.stop);
    state.listener.join();
  }
}

bool InterruptWatch::TakeInterrupts() {
  if (!watching()) return false;
  std::lock_guard lock(state_->takeMutex);
  const HANDLE notices = reinterpret_cast<HANDLE>(waitable_);
  if (::WaitForSingleObject(notices, 0) != WAIT_OBJECT_0) return false;
  ::ResetEvent(notices);
  return true;
}

}  // namespace kx::platform
