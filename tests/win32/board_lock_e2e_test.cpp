// kxupdate.exe and the driver library it loads on Windows, where the
// simulated board carries the vendor's name, Tessera.dll: each case runs a
// copy of the built tool, or the tool itself, in a scratch folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/kxupdate_runner.h"
#include "tests/scratch_dir.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using testing::KxupdateRun;
using testing::KxupdateRunner;
using testing::ScratchDir;

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The ZIP's layout: kxupdate.exe with the simulated board in simulated\,
// never beside it; a Tessera.dll beside it is the real driver's place, which
// a bare name loads and --simulate passes by.
TEST(DriverLibraryE2eTest, SimulatedBoardIsFoundInItsOwnFolderOnly) {
  ScratchDir dir;
  fs::create_directories("bin");
  fs::copy_file(KXUPDATE_PATH, "bin/kxupdate.exe");
  const KxupdateRunner kxupdate = KxupdateRunner(dir.path() + "\\bin\\kxupdate.exe")
                                      .Set("KXSIM_BOARD", dir.path() + "\\board.ini");

  KxupdateRun run = kxupdate("--simulate boards");
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_EQ(run.err, "kxupdate: cannot find the simulated board's library; looked for " +
                         dir.path() + "\\bin\\simulated\\Tessera.dll, " + dir.path() +
                         "\\simboard\\Tessera.dll\n");

  fs::copy_file(KXSIM_LIBRARY, "bin/Tessera.dll");
  run = kxupdate("--simulate boards");
  EXPECT_EQ(run.status, 2) << "beside the program it is not the simulated board: " << run.err;
  EXPECT_FALSE(fs::exists("board.ini")) << "no simulated board was loaded";
  run = kxupdate("boards");
  EXPECT_EQ(run.status, 0) << "beside the program a bare name loads it: " << run.err;
  EXPECT_EQ(run.out, "KX58-0001\n");
  fs::remove("bin/Tessera.dll");
  fs::remove("board.ini");

  fs::create_directories("bin/simulated");
  fs::copy_file(KXSIM_LIBRARY, "bin/simulated/Tessera.dll");
  run = kxupdate("--simulate boards");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "KX58-0001\n");
  run = kxupdate("boards");
  EXPECT_EQ(run.status, 2) << "the simulated folder is no place of the real driver: " << run.err;
}

// The default driver, a bare name, is loaded from the program's folder or the
// system folder only: never from the working folder, whatever PATH says; a
// path (--driver .\Tessera.dll) is loaded as given.
TEST(DriverLibraryE2eTest, BareDriverNameIsNeverLoadedFromTheWorkingFolder) {
  ScratchDir dir;
  fs::copy_file(KXSIM_LIBRARY, "Tessera.dll");  // would make kxsim-board.ini here when loaded
  const std::string board = dir.path() + "\\kxsim-board.ini";
  for (const std::string& path : {std::string("."), dir.path()}) {
    SCOPED_TRACE("PATH=" + path);
    const KxupdateRun run = KxupdateRunner(KXUPDATE_PATH).Set("PATH", path)("boards");
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_FALSE(fs::exists(board)) << run.err;
    EXPECT_TRUE(Contains(run.err,
                         "kxupdate: cannot find the driver library Tessera.dll in the program's "
                         "folder ("))
        << run.err;
    EXPECT_TRUE(Contains(run.err, ") nor in the system folder (")) << run.err;
    EXPECT_FALSE(Contains(run.err, dir.path() + ")")) << run.err;
  }
  const KxupdateRun run = KxupdateRunner(KXUPDATE_PATH)("--driver .\\Tessera.dll boards");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "KX58-0001\n");
  EXPECT_TRUE(fs::exists(board));
}

// The simulated board named by its path, as a real driver would be named
// (--driver C:\...\Tessera.dll): a complete update, then a second run that
// finds the board up to date.
TEST(DriverLibraryE2eTest, DriverNamedByItsPathUpdatesTheBoard) {
  ScratchDir dir;
  for (const auto& entry : fs::directory_iterator(testing::SourceDir() + "/samples")) {
    if (entry.path().filename().string().rfind("KX", 0) == 0) {
      fs::copy_file(entry.path(), entry.path().filename());
    }
  }
  const KxupdateRunner kxupdate =
      KxupdateRunner(KXUPDATE_PATH).Set("KXSIM_BOARD", dir.path() + "\\board.ini");
  for (const char* outcome : {"completed", "not-needed"}) {
    const KxupdateRun run = kxupdate.Run({"--driver", KXSIM_LIBRARY, "update", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(testing::Field(run.Json(), "outcome"), outcome) << run.out;
  }
}

}  // namespace
}  // namespace kx
