// Test support for the terminal window: an output stream the test reads
// back, and a keyboard the test types on.
#pragma once

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing/pipe.h"

namespace kx::cli::testing {

// A stream whose bytes the test reads back: a temporary file, so that the
// window writes to a real FILE as it writes to standard output.
class Capture {
 public:
  Capture() : file_(std::tmpfile()) {}
  ~Capture() {
    if (file_ != nullptr) std::fclose(file_);
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::FILE* file() { return file_; }
  // Everything written so far; writing goes on after it.
  std::string text() {
    std::string text;
    if (file_ == nullptr || std::fflush(file_) != 0) return text;
    const long end = std::ftell(file_);
    std::rewind(file_);
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file_)) > 0;) text.append(chunk, n);
    std::fseek(file_, end, SEEK_SET);
    return text;
  }

 private:
  std::FILE* file_;
};

// A pipe whose reading end stands for the keyboard.
class Keyboard {
 public:
  platform::NativeHandle fd() const { return pipe_.readEnd(); }
  void Type(const std::string& text) { ASSERT_TRUE(pipe_.Write(text)); }
  void End() { pipe_.CloseWriteEnd(); }

 private:
  kx::testing::TestPipe pipe_;
};

}  // namespace kx::cli::testing
