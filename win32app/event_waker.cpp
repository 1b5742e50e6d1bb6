/*
 * Owns one unnamed auto-reset event, created unset and closed on destruction.
 */
#include "win32app/event_waker.h"

namespace kx::win32app {

EventWaker::EventWaker() : event_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

EventWaker::~EventWaker() {
  if (event_ != nullptr) CloseHandle(event_);
}

}  // namespace kx::win32app
