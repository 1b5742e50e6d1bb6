// Where board locks live, and the update dialog refusing a board whose lock
// it cannot have, with the message for the one cause.
#include "camera/board_lock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "camera/driver_library.h"
#include "camera/next_dlg.h"
#include "camera/text_fields.h"
#include "platform/named_lock.h"
#include "tests/fake_driver.h"
#include "tests/recording_window.h"
#include "tests/scoped_environment.h"
#include "tests/scratch_dir.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using platform::LockFolderRule;

bool SamePlace(const BoardLockPlace& a, const BoardLockPlace& b) {
  return a.folder == b.folder && a.fileName == b.fileName && a.folderRule == b.folderRule;
}

// Nothing a user sets moves a real board's lock: two runs with different
// runtime folders or board files meet at the one lock.
TEST(BoardLockPlaceTest, RealBoardsLockInTheOneSystemFolder) {
  testing::ScratchDir dir;
  testing::ScopedEnvironmentVariable runtime("XDG_RUNTIME_DIR", std::nullopt);
  testing::ScopedEnvironmentVariable board("KXSIM_BOARD", std::nullopt);
  const std::optional<std::string> runtimes[] = {std::nullopt, dir.path(), "/tmp", ""};
  for (const auto& value : runtimes) {
    SCOPED_TRACE(value.value_or("(not set)"));
    runtime.Set(value);
    board.Set(value ? *value + "/board.ini" : std::string());
    const BoardLockPlace place = BoardLockPlaceFor(BoardLockRule::RealBoard(), "KX58-0001");
    EXPECT_EQ(place.folder, platform::SystemLockFolder());
    EXPECT_EQ(place.fileName, "board-KX58-0001.lock");
    EXPECT_EQ(place.folderRule, LockFolderRule::kSystem);
  }
  EXPECT_EQ(BoardLockPlaceFor(BoardLockRule::RealBoard(), "KX58/../x").fileName,
            "board-KX58_.._x.lock");
}

// Every board file is a board of its own: its locks live beside it, so two
// folders never meet, while one board file reached by two paths does.
TEST(BoardLockPlaceTest, SimulatedBoardsLockBesideTheirBoardFile) {
  testing::ScratchDir dir;
  testing::ScopedEnvironmentVariable board("KXSIM_BOARD", std::nullopt);
  const std::string cwd = fs::current_path().string();
  ASSERT_TRUE(fs::create_directory("one"));
  ASSERT_TRUE(fs::create_directory("two"));
  // A folder link, where the system lets this user make one (Windows: only
  // developers and administrators; Wine: not at all).
  std::error_code noLink;
  fs::create_directory_symlink(cwd + "/one", "also-one", noLink);

  struct Case {
    const char* what;
    std::optional<std::string> variable;
    std::string boardFile;
  };
  const Case files[] = {
      {"not set: in the working directory", std::nullopt, cwd + "/kxsim-board.ini"},
      {"empty: as not set", std::string(), cwd + "/kxsim-board.ini"},
      {"relative: from the working directory", std::string("one/board.ini"),
       cwd + "/one/board.ini"},
      {"absolute", cwd + "/two/board.ini", cwd + "/two/board.ini"},
  };
  for (const Case& c : files) {
    SCOPED_TRACE(c.what);
    board.Set(c.variable);
    // As paths: Windows writes its own separator.
    EXPECT_EQ(fs::path(SimulatedBoardFile()), fs::path(c.boardFile).lexically_normal());
  }

  auto place = [](const std::string& file, const std::string& id) {
    return BoardLockPlaceFor(BoardLockRule::SimulatedBoard(file), id);
  };
  const BoardLockPlace one = place(cwd + "/one/board.ini", "KX58-0001");
  EXPECT_EQ(one.folder, fs::canonical(cwd + "/one").string());
  EXPECT_EQ(one.fileName, ".board.ini.kx58-0001.lock");
  EXPECT_EQ(one.folderRule, LockFolderRule::kAsFound);
  if (!noLink) {
    EXPECT_TRUE(SamePlace(one, place(cwd + "/also-one/board.ini", "KX58-0001")))
        << "one board file through a linked folder";
  } else {
    std::printf("[ SKIPPED  ] a board file through a linked folder: %s\n",
                noLink.message().c_str());
  }
  EXPECT_TRUE(SamePlace(one, place(cwd + "/one/board.ini", "KX58-0001")));
  EXPECT_TRUE(SamePlace(one, place(cwd + "/one/board.ini", "kx58-0001")))
      << "the board's sections ignore letter case, and so does its lock";
  EXPECT_FALSE(SamePlace(one, place(cwd + "/two/board.ini", "KX58-0001")));
  EXPECT_FALSE(SamePlace(one, place(cwd + "/one/other.ini", "KX58-0001")));
  EXPECT_FALSE(SamePlace(one, place(cwd + "/one/board.ini", "KX58-0002")))
      << "two boards of one board file are updated side by side";
}

// The rule follows the library really loaded: the simulated board by the
// name it gives itself, whatever named it; another library under the
// vendor's name is a real driver, and so is any in-process driver. POSIX
// libraries are named by their file: a copy of the simulated board under the
// vendor's name is a real driver. On Windows the simulated board carries the
// vendor's file name and is known by its version resource: a copy of it under
// any name is still it, and the same library built without that resource is
// a real driver.
TEST(BoardLockRuleTest, FollowsTheLoadedLibrary) {
  testing::ScratchDir dir;
  testing::ScopedEnvironmentVariable board("KXSIM_BOARD", dir.path() + "/board.ini");
  const std::string copy = dir.path() + "/" + DefaultDriverLibraryName();
  fs::copy_file(KXSIM_LIBRARY, copy);
#ifdef KX_UNNAMED_SIMULATED_BOARD
  const std::string realDriver = KX_UNNAMED_SIMULATED_BOARD;
  const BoardLockRule::Kind copyIs = BoardLockRule::Kind::kSimulatedBoard;
#else
  const std::string realDriver = copy;
  const BoardLockRule::Kind copyIs = BoardLockRule::Kind::kRealBoard;
#endif
  std::string error;
  auto simulated = DriverLibrary::Open(KXSIM_LIBRARY, &error);
  ASSERT_TRUE(simulated) << error;
  auto copied = DriverLibrary::Open(copy, &error);
  ASSERT_TRUE(copied) << error;
  auto real = DriverLibrary::Open(realDriver, &error);
  ASSERT_TRUE(real) << error;
  testing::FakeDriver fake;

  const BoardLockRule rule = BoardLockRuleFor(*simulated);
  EXPECT_EQ(rule.kind, BoardLockRule::Kind::kSimulatedBoard);
  EXPECT_EQ(fs::path(rule.path), fs::path(dir.path() + "/board.ini"));
  EXPECT_EQ(BoardLockRuleFor(*copied).kind, copyIs);
  EXPECT_EQ(BoardLockRuleFor(*real).kind, BoardLockRule::Kind::kRealBoard);
  EXPECT_TRUE(BoardLockRuleFor(*real).path.empty());
  EXPECT_EQ(BoardLockRuleFor(fake).kind, BoardLockRule::Kind::kRealBoard);
}

}  // namespace
}  // namespace kx
