// Test support: a pipe whose reading end stands in for typed input.
#pragma once

#include <string>

#include "platform/native_handle.h"

namespace kx::testing {

// Both ends open until the object ends; the writing end can be closed
// early, which ends the input for the reader.
class TestPipe {
 public:
  TestPipe();
  ~TestPipe();
  TestPipe(const TestPipe&) = delete;
  TestPipe& operator=(const TestPipe&) = delete;

  // What a reader is handed (platform::ReadInputByte, TerminalAnswers).
  platform::NativeHandle readEnd() const { return read_; }
  // Writes all of `text`; false when the pipe did not take it.
  bool Write(const std::string& text);
  // Takes one byte from the reading end; false when there is none to take.
  bool ReadByte(char& byte);
  void CloseWriteEnd();

 private:
  platform::NativeHandle read_ = platform::kNoHandle;
  platform::NativeHandle write_ = platform::kNoHandle;
};

}  // namespace kx::testing
