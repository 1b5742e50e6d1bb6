// Typed input read a byte at a time on Windows, where what the interrupt
// watch hands ReadInputByte is an event: a pipe stands in for standard input.
#include "platform/console.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <thread>

#include "platform/testing/pipe.h"

namespace kx::platform {
namespace {

NativeHandle HandleOf(HANDLE event) { return reinterpret_cast<NativeHandle>(event); }

// One byte at a time, the rest left in the pipe; a signalled event wins over
// input that waits and takes nothing; the end of the pipe ends the input.
TEST(ReadInputByteTest, TakesOneByteAndAnInterruptWinsOverWaitingInput) {
  testing::TestPipe input;
  const HANDLE interrupts = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(interrupts, nullptr);
  ASSERT_TRUE(input.Write("yn"));
  char byte = 0;
  EXPECT_EQ(ReadInputByte(input.readEnd(), HandleOf(interrupts), byte), InputRead::kByte);
  EXPECT_EQ(byte, 'y');
  ::SetEvent(interrupts);
  EXPECT_EQ(ReadInputByte(input.readEnd(), HandleOf(interrupts), byte), InputRead::kInterrupted);
  EXPECT_EQ(::WaitForSingleObject(interrupts, 0), WAIT_OBJECT_0)
      << "the signal stays for its owner";
  ::ResetEvent(interrupts);
  EXPECT_EQ(ReadInputByte(input.readEnd(), HandleOf(interrupts), byte), InputRead::kByte);
  EXPECT_EQ(byte, 'n') << "the interrupted read took nothing";
  input.CloseWriteEnd();
  EXPECT_EQ(ReadInputByte(input.readEnd(), HandleOf(interrupts), byte), InputRead::kEnd);
  EXPECT_EQ(ReadInputByte(input.readEnd(), kNoHandle, byte), InputRead::kEnd);
  ::CloseHandle(interrupts);
}

// A read that waits sees what comes later, whichever comes first: a byte
// typed, or an interrupt.
TEST(ReadInputByteTest, AWaitingReadWakesForALateByteOrALateInterrupt) {
  const HANDLE interrupts = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(interrupts, nullptr);
  {
    testing::TestPipe input;
    std::thread typist([&] { input.Write("x"); });
    char byte = 0;
    EXPECT_EQ(ReadInputByte(input.readEnd(), HandleOf(interrupts), byte), InputRead::kByte);
    EXPECT_EQ(byte, 'x');
    typist.join();
  }
  {
    testing::TestPipe input;
    std::thread user([&] { ::SetEvent(interrupts); });
    char byte = 0;
    EXPECT_EQ(ReadInputByte(input.readEnd(), HandleOf(interrupts), byte), InputRead::kInterrupted);
    user.join();
  }
  ::CloseHandle(interrupts);
}

}  // namespace
}  // namespace kx::platform
