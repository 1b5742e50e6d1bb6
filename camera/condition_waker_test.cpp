#include "camera/condition_waker.h"

#include <gtest/gtest.h>

#include <thread>

namespace kx {
namespace {

using Clock = std::chrono::steady_clock;

// Wakes before a wait are one pending wake; a nudge is told apart from a
// wake, and a wake pending with a nudge comes first, the nudge after it.
TEST(ConditionWakerTest, PendingWakesAndNudgesEndOneWaitEach) {
  ConditionWaker waker;
  const auto now = [] { return Clock::now(); };
  waker.Wake();
  waker.Wake();
  EXPECT_EQ(waker.Wait(now()), WakeWait::kWoken);
  EXPECT_EQ(waker.Wait(now()), WakeWait::kTimedOut) << "wakes do not count up";
  waker.Nudge();
  waker.Wake();
  EXPECT_EQ(waker.Wait(now()), WakeWait::kWoken);
  EXPECT_EQ(waker.Wait(now()), WakeWait::kNudged);
  EXPECT_EQ(waker.Wait(now()), WakeWait::kTimedOut);
}

// A wake from another thread ends a wait without a limit.
TEST(ConditionWakerTest, WakeFromAnotherThreadEndsTheWait) {
  ConditionWaker waker;
  std::thread driver([&] { waker.Wake(); });
  EXPECT_EQ(waker.Wait(std::nullopt), WakeWait::kWoken);
  driver.join();
}

}  // namespace
}  // namespace kx
