#include "app/qt_waker.h"

namespace kx::app {

void QtWaker::Wake() {
  // A burst of driver events makes one queued call, not thousands: the flag
  // was set already, and the call on its way takes every wake up to it.
  if (woken_.exchange(true)) return;
  QMetaObject::invokeMethod(this, &QtWaker::woken, Qt::QueuedConnection);
}

}  // namespace kx::app
