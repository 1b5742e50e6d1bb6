// The S-record loader and a FIFO named like a firmware file.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/testing/posix/child_process.h"
#include "platform/testing/posix/non_regular_files.h"
#include "tests/scratch_dir.h"
#include "updatedata/srecord_loader.h"

namespace kx {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A FIFO named like a firmware file is refused at once: opened for reading
// as a file it would wait for a writer for ever (the child's alarm guards).
TEST(SRecordLoaderFifoTest, RefusesAFifoWithoutWaiting) {
  testing::ScratchDir dir;
  ASSERT_TRUE(::kx::testing::MakeFifo("fifo.s", 0644));
  const int problem = ::kx::testing::RunInChild([] {
    Bytes buffer(64, 0x5A);
    const SRecordLoad load = SRecordLoader().Load("fifo.s", buffer.data(), 64);
    if (buffer != Bytes(64, 0x5A) || load.problem != SRecordProblem::kCannotOpen) return 254;
    return static_cast<int>(load.file.problem);
  });
  EXPECT_EQ(problem, static_cast<int>(platform::FileProblem::kNotRegular));
}

}  // namespace
}  // namespace kx
