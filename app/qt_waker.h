// The driver's waker for a Qt window: it wakes the window's nested event
// loop with a queued call, so the wait needs no timer.
#pragma once

#include <QObject>
#include <atomic>

#include "camera/waker.h"

namespace kx::app {

// Lives in the GUI thread; Wake may be called from any thread. A wake sets a
// flag and, unless one is on its way already, queues a call that emits
// woken() in the GUI thread; a wait takes the flag (Take) before it runs its
// loop and whenever woken() arrives, so a wake that comes between two waits
// is taken by the next one.
class QtWaker final : public QObject, public Waker {
  Q_OBJECT

 public:
  void Wake() override;
  // True, and clears it, when a wake is pending.
  bool Take() { return woken_.exchange(false); }

 signals:
  void woken();

 private:
  std::atomic<bool> woken_{false};
};

}  // namespace kx::app
