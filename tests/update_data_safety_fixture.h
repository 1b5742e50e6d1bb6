// For the tests of kxupdate against unsafe update data: a scratch folder
// with work/ (the update folder), the simulated board's file and run/ (the
// lock files) side by side, so that a snapshot of work/ sees only what the
// tool does to the update folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/folder_snapshot.h"
#include "tests/kxupdate_runner.h"
#include "tests/package_fixture.h"
#include "tests/scratch_dir.h"

namespace kx::testing {

using Bytes = std::vector<std::uint8_t>;

inline const std::string kBoard =
    "[Driver]\nDelayMs=0\nStepPercent=25\n[Boards]\nBoard1=KX58-0001\n";

// A scratch folder with work/ (the update folder), board.ini and run/ (the
// lock files) side by side.
class Folder {
 public:
  Folder() {
    std::filesystem::create_directory("work");
    std::filesystem::create_directory("run");
    WriteFileText("board.ini", kBoard);
    root_ = std::filesystem::current_path().string();
  }
  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  std::string Work(const std::string& name) const { return Path("work/" + name); }

  // kxupdate --simulate ARGS in work/. `through` goes before the program
  // (another user, say); `board` is the simulated board's file.
  KxupdateRun Kxupdate(const std::string& args, const std::vector<std::string>& through = {},
                       const std::string& board = "") const {
    return KxupdateRunner(KXUPDATE_PATH)
        .In(Path("work"))
        .Set("KXSIM_BOARD", board.empty() ? Path("board.ini") : board)
        .Set("XDG_RUNTIME_DIR", Path("run"))
        .Through(through)
        .Guard(60)("--simulate " + args);
  }

 private:
  std::string root_;
};

// The update folder's snapshot but for the settings file, which every run
// but --check writes.
inline std::vector<std::string> UpdateFiles(const Folder& folder) {
  std::vector<std::string> files = SnapshotFolder(folder.Path("work"));
  std::erase_if(files, [](const std::string& file) { return file.rfind("DERadori.ini ", 0) == 0; });
  return files;
}

// A package of all four components: FPGA1 and Firm(Appl) newer than the
// simulated board's, the rest older or the same.
inline Bytes FullPackage() {
  FixturePackage parts = {{{"1_2_0", PatternBytes(4000, 1)},
                           {"1_0_0", PatternBytes(3000, 2)},
                           {"1_1_0", PatternBytes(2000, 3)},
                           {"1_0_0", PatternBytes(1000, 4)}}};
  return StoredPackage(parts, 20261211);
}

}  // namespace kx::testing
