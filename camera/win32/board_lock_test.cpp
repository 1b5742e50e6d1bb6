// The simulated board on Windows ships under the vendor's name (Tessera.dll)
// and is told by the name in its version resource, which goes with every
// copy: a copy of it is still the simulated board, its locks beside its
// board file.
#include <gtest/gtest.h>

#include <filesystem>

#include "camera/board_lock.h"
#include "camera/driver_library.h"
#include "platform/utf8_path.h"
#include "tests/scoped_environment.h"
#include "tests/scratch_dir.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

TEST(BoardLockRuleWindowsTest, ACopyOfTheSimulatedBoardIsStillSimulated) {
  testing::ScratchDir dir;
  testing::ScopedEnvironmentVariable board("KXSIM_BOARD", dir.path() + "\\board.ini");
  const std::string copy = dir.path() + "\\" + DefaultDriverLibraryName();
  fs::copy_file(KXSIM_LIBRARY, platform::PathFromUtf8(copy));
  std::string error;
  auto copied = DriverLibrary::Open(copy, &error);
  ASSERT_TRUE(copied) << error;
  const BoardLockRule rule = BoardLockRuleFor(*copied);
  EXPECT_EQ(rule.kind, BoardLockRule::Kind::kSimulatedBoard);
  EXPECT_EQ(rule.path, dir.path() + "\\board.ini");
}

}  // namespace
}  // namespace kx
