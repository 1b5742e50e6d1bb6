// The interrupt watch and the signals it takes, raised by the test.
#include "platform/interrupt_watch.h"

#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace kx::platform {
namespace {

// The signals the watch takes while it lives, and those it ignores; the
// handling from before comes back after it.
TEST(InterruptWatchTest, TakesTheInterruptsAndPutsTheHandlingBack) {
  static volatile sig_atomic_t before = 0;
  struct sigaction own {};
  own.sa_handler = [](int) { before = before + 1; };
  sigemptyset(&own.sa_mask);
  const int caught[] = {SIGINT, SIGQUIT, SIGTERM, SIGTSTP};
  const int ignored[] = {SIGHUP, SIGPIPE};
  struct sigaction saved[6];
  int all[6];
  int n = 0;
  for (int s : caught) all[n++] = s;
  for (int s : ignored) all[n++] = s;
  for (int i = 0; i < 6; ++i) sigaction(all[i], &own, &saved[i]);
  {
    InterruptWatch watch;
    ASSERT_TRUE(watch.watching());
    EXPECT_FALSE(watch.TakeInterrupts());
    for (int s : caught) {
      raise(s);  // would end or stop the test without the watch's handler
      EXPECT_TRUE(watch.TakeInterrupts()) << strsignal(s);
      EXPECT_FALSE(watch.TakeInterrupts()) << strsignal(s);
    }
    for (int s : ignored) {
      struct sigaction now {};
      sigaction(s, nullptr, &now);
      EXPECT_EQ(now.sa_handler, SIG_IGN) << strsignal(s);
      raise(s);
      EXPECT_FALSE(watch.TakeInterrupts()) << strsignal(s);
    }
    // Many at once are one to take, and a full pipe does not block the handler.
    for (int i = 0; i < 70000; ++i) raise(SIGINT);  // more bytes than a pipe holds
    EXPECT_TRUE(watch.TakeInterrupts());
    EXPECT_FALSE(watch.TakeInterrupts());
    EXPECT_EQ(before, 0);
  }
  for (int s : all) raise(s);
  EXPECT_EQ(before, 6) << "every signal reached the handler from before again";
  for (int i = 0; i < 6; ++i) sigaction(all[i], &saved[i], nullptr);
}

// With a listener, interrupts reach it on the watch's own thread and are
// still there to take afterwards: a front end that waits for something else
// wakes on the call and then takes them. After the watch, nothing calls.
TEST(InterruptWatchTest, ListenerHearsInterruptsOnItsOwnThread) {
  std::mutex mutex;
  std::condition_variable heard;
  int calls = 0;
  std::thread::id caller;
  {
    InterruptWatch watch([&] {
      std::lock_guard lock(mutex);
      ++calls;
      caller = std::this_thread::get_id();
      heard.notify_all();
    });
    ASSERT_TRUE(watch.watching());
    EXPECT_FALSE(watch.TakeInterrupts());
    for (int expected = 1; expected <= 3; ++expected) {
      raise(expected == 2 ? SIGTERM : SIGINT);
      std::unique_lock lock(mutex);
      ASSERT_TRUE(heard.wait_for(lock, std::chrono::seconds(60), [&] { return calls >= expected; }))
          << "interrupt " << expected << " was not heard";
      EXPECT_NE(caller, std::this_thread::get_id());
      lock.unlock();
      EXPECT_TRUE(watch.TakeInterrupts()) << expected;
      EXPECT_FALSE(watch.TakeInterrupts()) << expected;
    }
  }
  std::lock_guard lock(mutex);
  EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace kx::platform
