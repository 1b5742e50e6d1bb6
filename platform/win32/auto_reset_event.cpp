#include "platform/auto_reset_event.h"

#include <windows.h>

#include <system_error>

#include "platform/win32/unique_handle.h"

namespace kx::platform {

struct AutoResetEvent::State {
  win32::UniqueHandle event;
};

AutoResetEvent::AutoResetEvent() : state_(std::make_unique<State>()) {
  state_->event = win32::UniqueHandle(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
  // Only a system out of handles refuses; nothing could wait then.
  if (!state_->event.valid()) {
    throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(),
                            "CreateEventW");
  }
}

AutoResetEvent::~AutoResetEvent() = default;

void AutoResetEvent::Signal() { ::SetEvent(state_->event.get()); }

void AutoResetEvent::Reset() { ::ResetEvent(state_->event.get()); }

void AutoResetEvent::Wait() { ::WaitForSingleObject(state_->event.get(), INFINITE); }

bool AutoResetEvent::WaitFor(std::chrono::milliseconds timeout) {
  // A wait longer than INFINITE's 49 days less a millisecond is as good as one.
  const auto count = timeout.count();
  const DWORD limit = count <= 0 ? 0 : count >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(count);
  return ::WaitForSingleObject(state_->event.get(), limit) == WAIT_OBJECT_0;
}

bool AutoResetEvent::TryWait() {
  return ::WaitForSingleObject(state_->event.get(), 0) == WAIT_OBJECT_0;
}

NativeHandle AutoResetEvent::waitable() const { return win32::FromHandle(state_->event.get()); }

}  // namespace kx::platform
