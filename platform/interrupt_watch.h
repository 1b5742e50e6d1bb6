// What the user's interrupts do while something must not be cut off (the
// components being written): they no longer end the process; the program
// hears of them and can say so.
#pragma once

#include <functional>
#include <memory>

#include "platform/native_handle.h"

namespace kx::platform {

// While one lives, the user's interrupts neither end nor stop the process:
// POSIX: SIGINT, SIGQUIT, SIGTERM and SIGTSTP are caught, SIGHUP and SIGPIPE
// ignored (a closed terminal or a reader gone away does not end the run
// either), and interrupted system calls restart, so that no other thread's
// read or write fails for one. Windows: Ctrl-C, Ctrl-Break and the console's
// close are held by a console control handler. The previous handling comes
// back when the object ends. At most one exists at a time.
//
// Should the watch not be set up in full (no pipe, no event), the
// interrupts are still held off, only without the notice (watching() false).
class InterruptWatch {
 public:
  // `onInterrupt`, when given, is called when interrupts arrive (a burst may
  // make one call), after they are there to take, on a thread of the
  // watch's own and never inside a signal handler: a front end that waits
  // for something else wakes on it. It must not destroy the watch.
  explicit InterruptWatch(std::function<void()> onInterrupt = {});
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // True when interrupts are noticed, not only ignored.
  bool watching() const { return waitable_ != kNoHandle; }
  // Signalled while an interrupt waits to be taken (POSIX: a pipe's reading
  // end, readable; Windows: a manual-reset event), for ReadInputByte; kNoHandle
  // when not watching.
  NativeHandle waitable() const { return waitable_; }
  // True when at least one interrupt arrived since the last call; takes them
  // all. Never blocks.
  bool TakeInterrupts();

 private:
  struct State;
  std::unique_ptr<State> state_;
  NativeHandle waitable_ = kNoHandle;
};

}  // namespace kx::platform
