/*
 * Tests the reading helpers and AtomicReplaceFile on real files in a scratch working folder. The
 * cases cover short and missing reads, offset reads from two threads, a write that stops part-way,
 * and a missing folder. They also check that repeated refusals of one name give a single report
 * while a missing file gives none. RefusalsHeard routes ReportFileRefusal's messages into a list
 * for one test's life and unhooks the sink afterwards.
 */
#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/system_error.h"
#include "tests/scratch_dir.h"

namespace kx::platform {
namespace {

using kx::testing::ListWorkingDirectory;
using kx::testing::ReadFileBytes;
using kx::testing::ScratchDir;
using kx::testing::WriteFileBytes;

std::vector<std::uint8_t> Pattern(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  // The value i*7+1 wraps modulo 256 (1, 8, 15, ...), so neighbouring bytes differ and a copy
  // shifted by one byte fails the comparison.
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return bytes;
}

// A sink that keeps what ReportFileRefusal tells, for the test's life.
class RefusalsHeard {
 public:
  RefusalsHeard() {
    Heard().clear();
    SetFileRefusalSink([](const std::string& message) { Heard().push_back(message); });
  }
  ~RefusalsHeard() { SetFileRefusalSink(nullptr); }
  const std::vector<std::string>& messages() const { return Heard(); }

 private:
  static std::vector<std::string>& Heard() {
    // A function-local static, so that the capture-free sink lambda can reach it. The constructor
    // clears it, so each test starts with an empty list.
    static std::vector<std::string> heard;
    return heard;
  }
};

TEST(ReadFileExactlyTest, ReadsTheAskedBytesAndFailsShort) {
  ScratchDir dir;
  WriteFileBytes("f", Pattern(100));
  std::vector<std::uint8_t> buffer(100);
  ASSERT_TRUE(ReadFileExactly("f", buffer.data(), 100));
  EXPECT_EQ(buffer, Pattern(100));
  std::vector<std::uint8_t> big(101);
  EXPECT_EQ(ReadFileExactly("f", big.data(), 101).problem, FileProblem::kTooShort);
  EXPECT_EQ(ReadFileExactly("missing", buffer.data(), 1).problem, FileProblem::kNotFound);
}

// Reads at an offset may run from two threads at once, and fail short past
// the end without telling anyone.
TEST(ReadOnlyFileTest, ReadsAtOffsetsFromTwoThreads) {
  ScratchDir dir;
  const auto bytes = Pattern(1 << 20);
  WriteFileBytes("f", bytes);
  RefusalsHeard heard;
  ReadOnlyFile file("f");
  ASSERT_TRUE(file.IsOpen());
  std::vector<std::uint8_t> copy(bytes.size());
  const std::size_t half = bytes.size() / 2;
  FileStatus second;
  // Each thread fills its own half of `copy` from its own offset; neither uses the shared file
  // position.
  std::thread other([&] { second = file.ReadExactlyAt(half, copy.data() + half, half); });
  const FileStatus first = file.ReadExactlyAt(0, copy.data(), half);
  other.join();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ(copy, bytes);

  // Asks for 8 bytes starting 4 before the end: the result is kTooShort, and no message is heard,
  // since offset reads report nothing.
  std::uint8_t past[8] = {};
  EXPECT_EQ(file.ReadExactlyAt(bytes.size() - 4, past, sizeof past).problem,
            FileProblem::kTooShort);
  EXPECT_TRUE(heard.messages().empty());
}

// A disk that fills up after `limit` bytes: the old file must survive whole
// and no temporary file may stay behind, wherever the write stops.
TEST(AtomicReplaceFileTest, FailedWriteKeepsOldFile) {
  // The limits fail the first write, fail after one byte, fail after a page-sized piece, and fail
  // one byte short of the 70000 bytes to be written.
  for (std::size_t limit : {std::size_t{0}, std::size_t{1}, std::size_t{4096}, std::size_t{69999}}) {
    ScratchDir dir;
    auto old = Pattern(33);
    WriteFileBytes("pkg", old);
    std::size_t written = 0;
    WriteFunction failing = [&](const std::uint8_t* data, std::size_t size,
                                const RawWrite& write) -> WriteResult {
      // Once the budget is spent, the write fails with the disk-full error instead of returning 0
      // bytes.
      if (written >= limit) return {0, DiskFullError()};
      // Hands the system's write at most the remaining budget, so the temporary file stops exactly
      // at `limit` bytes.
      const WriteResult done = write(data, std::min(size, limit - written));
      written += done.written;
      return done;
    };
    EXPECT_FALSE(AtomicReplaceFile("pkg", Pattern(70000), failing)) << limit;
    EXPECT_EQ(ReadFileBytes("pkg"), old) << limit;
    // Only pkg remains, which shows that the temporary file was removed after the failure.
    EXPECT_EQ(ListWorkingDirectory(), std::vector<std::string>{"pkg"}) << limit;
  }
}

TEST(AtomicReplaceFileTest, MissingFolderFails) {
  ScratchDir dir;
  EXPECT_FALSE(AtomicReplaceFile("no/such/pkg", Pattern(3)));
}

TEST(ReadOnlyFileTest, RefusalIsToldOnceAndAMissingFileNotAtAll) {
  ScratchDir dir;
  ASSERT_TRUE(std::filesystem::create_directory("DERadori.ini"));
  RefusalsHeard heard;
  std::vector<std::uint8_t> contents{1, 2, 3};
  // Three reads of the same folder are refused each time, yet the check below expects a single
  // message.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(ReadWholeFile("DERadori.ini", contents).problem, FileProblem::kNotRegular);
  EXPECT_EQ(ReadWholeFile("missing.ini", contents).problem, FileProblem::kNotFound);
  EXPECT_EQ(contents, (std::vector<std::uint8_t>{1, 2, 3}));  // untouched on failure
  EXPECT_EQ(heard.messages(),
            std::vector<std::string>{"DERadori.ini: not a regular file but a folder; not read"});
}

}  // namespace
}  // namespace kx::platform
