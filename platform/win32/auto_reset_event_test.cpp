#include "platform/auto_reset_event.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "platform/win32/unique_handle.h"

namespace kx::platform {
namespace {

// The Win32 wizard waits for the event among its window messages: a wait on
// its handle sees a signal from another thread and resets it, as Wait does.
TEST(AutoResetEventWindowsTest, ItsHandleWakesAMessageWait) {
  AutoResetEvent event;
  const HANDLE handle = win32::ToHandle(event.waitable());
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  std::thread signaller([&] { event.Signal(); });
  EXPECT_EQ(::MsgWaitForMultipleObjects(1, &handle, FALSE, 60000, QS_ALLINPUT), WAIT_OBJECT_0);
  signaller.join();
  EXPECT_FALSE(event.TryWait()) << "the wait took the signal";
  event.Signal();
  EXPECT_EQ(::WaitForSingleObject(handle, 0), WAIT_OBJECT_0);
  EXPECT_EQ(::WaitForSingleObject(handle, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

}  // namespace
}  // namespace kx::platform
