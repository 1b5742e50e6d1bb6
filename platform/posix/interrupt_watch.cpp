#include "platform/interrupt_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <thread>

namespace kx::platform {
namespace {

// The signals that say "stop" and get the notice, and those only ignored.
constexpr std::array kInterrupts = {SIGINT, SIGQUIT, SIGTERM, SIGTSTP};
constexpr std::array kIgnored = {SIGHUP, SIGPIPE};

// The pipe the handler writes to; -1 while no watch lives.
volatile sig_atomic_t g_interruptFd = -1;

// Async-signal-safe: one write(2) to a non-blocking pipe (a full pipe loses
// the byte, and the interrupts already waiting say enough), errno kept.
extern "C" void OnInterrupt(int) {
  const int saved = errno;
  const int fd = g_interruptFd;
  if (fd >= 0) {
    const char byte = 1;
    const ssize_t written = ::write(fd, &byte, 1);
    (void)written;
  }
  errno = saved;
}

struct PreviousActions {
  struct sigaction interrupts[kInterrupts.size()];
  struct sigaction ignored[kIgnored.size()];
};
PreviousActions g_previous;

struct Pipe {
  int read = -1;
  int write = -1;
  bool Make() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    read = ends[0];
    write = ends[1];
    return true;
  }
  void Close() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
    read = write = -1;
  }
};

// Takes every byte waiting in the non-blocking pipe `fd`; true when there was one.
bool Drain(int fd) {
  bool any = false;
  char bytes[64];
  for (;;) {
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    if (n > 0) {
      any = true;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return any;  // empty (EAGAIN)
  }
}

}  // namespace

// With a listener, the handler's pipe is read by a thread of the watch's
// own, which tells the listener and passes each interrupt on to a second
// pipe, the one that waiters watch and TakeInterrupts empties.
struct InterruptWatch::State {
  Pipe caught;   // written by the signal handler
  Pipe notices;  // with a listener: written by the thread for each interrupt
  Pipe stop;     // with a listener: ends the thread
  std::function<void()> onInterrupt;
  std::thread listener;

  void Listen() {
    for (;;) {
      pollfd watched[2] = {{caught.read, POLLIN, 0}, {stop.read, POLLIN, 0}};
      if (::poll(watched, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (watched[1].revents != 0) return;
      if (!Drain(caught.read)) continue;
      const char byte = 1;
      const ssize_t written = ::write(notices.write, &byte, 1);
      (void)written;  // a full pipe: interrupts enough are waiting
      onInterrupt();
    }
  }
};

InterruptWatch::InterruptWatch(std::function<void()> onInterrupt)
    : state_(std::make_unique<State>()) {
  State& state = *state_;
  if (state.caught.Make()) {
    if (!onInterrupt) {
      waitable_ = state.caught.read;
    } else if (state.notices.Make() && state.stop.Make()) {
      state.onInterrupt = std::move(onInterrupt);
      state.listener = std::thread([&state] { state.Listen(); });
      waitable_ = state.notices.read;
    } else {
      state.notices.Close();
      state.stop.Close();
      state.caught.Close();
    }
    if (state.caught.write >= 0) g_interruptFd = state.caught.write;
  }
  struct sigaction caught {};
  caught.sa_handler = watching() ? OnInterrupt : SIG_IGN;
  caught.sa_flags = SA_RESTART;
  sigemptyset(&caught.sa_mask);
  for (std::size_t i = 0; i < kInterrupts.size(); ++i) {
    sigaction(kInterrupts[i], &caught, &g_previous.interrupts[i]);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (std::size_t i = 0; i < kIgnored.size(); ++i) {
    sigaction(kIgnored[i], &ignore, &g_previous.ignored[i]);
  }
}

InterruptWatch::~InterruptWatch() {
  for (std::size_t i = 0; i < kInterrupts.size(); ++i) {
    sigaction(kInterrupts[i], &g_previous.interrupts[i], nullptr);
  }
  for (std::size_t i = 0; i < kIgnored.size(); ++i) {
    sigaction(kIgnored[i], &g_previous.ignored[i], nullptr);
  }
  g_interruptFd = -1;
  State& state = *state_;
  if (state.listener.joinable()) {
    const char byte = 1;
    const ssize_t written = ::write(state.stop.write, &byte, 1);
    (void)written;  // an empty pipe of our own takes it
    state.listener.join();
  }
  state.caught.Close();
  state.notices.Close();
  state.stop.Close();
}

bool InterruptWatch::TakeInterrupts() {
  if (!watching()) return false;
  return Drain(static_cast<int>(waitable_));
}

}  // namespace kx::platform
