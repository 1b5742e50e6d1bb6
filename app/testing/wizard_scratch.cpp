/*
 * Sets up one test's working folder and reverts its environment changes. The constructor copies
 * the sample files whose names start with "KX" and writes the board file if one is given. It then
 * makes a private runtime folder and points XDG_RUNTIME_DIR and KXSIM_BOARD into the scratch
 * folder. The destructor clears KXSIM_BOARD and puts back the earlier runtime variable.
 */
#include "app/testing/wizard_scratch.h"

#include <filesystem>
#include <stdexcept>

#include "platform/environment.h"
#include "platform/private_profile.h"

namespace kx::app::testing {

namespace fs = std::filesystem;

WizardScratch::WizardScratch(const std::string& boardFile)
    : boardFile_(dir_.path() + "/kxsim-board.ini") {
  for (const auto& entry : fs::directory_iterator(fs::path(kx::testing::SourceDir()) / "samples")) {
    // `rfind` from position 0 is a prefix test: only names beginning with "KX" are copied.
    if (entry.path().filename().string().rfind("KX", 0) == 0) {
      fs::copy_file(entry.path(), fs::path(dir_.path()) / entry.path().filename());
    }
  }
  if (!boardFile.empty()) kx::testing::WriteFileText(boardFile_, boardFile);
  // Saved before it is replaced; it may be absent, and the destructor hands back whatever was
  // read.
  outerRuntime_ = platform::EnvironmentVariable("XDG_RUNTIME_DIR");
  // The user's own runtime folder: theirs alone, or the locks refuse it.
  const std::string runtime = dir_.path() + "/runtime";
  std::error_code failed;
  // Also returns false when the folder already exists, which counts as a failure here too.
  if (!fs::create_directory(runtime, failed)) throw std::runtime_error("cannot make " + runtime);
  // Replaces all permission bits with owner read, write and execute only (0700).
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace, failed);
  if (failed) throw std::runtime_error("cannot make " + runtime + " private");
  platform::SetEnvironmentVariable("XDG_RUNTIME_DIR", runtime);
  platform::SetEnvironmentVariable("KXSIM_BOARD", boardFile_);
}

WizardScratch::~WizardScratch() {
  platform::SetEnvironmentVariable("KXSIM_BOARD", std::nullopt);
  platform::SetEnvironmentVariable("XDG_RUNTIME_DIR", outerRuntime_);
}

bool WizardScratch::BoardFileExists() const { return fs::exists(boardFile_); }

std::string WizardScratch::BoardFileText() const {
  return BoardFileExists() ? kx::testing::ReadFileText(boardFile_) : std::string();
}

std::string WizardScratch::BoardValue(const std::string& section, const std::string& key) const {
  return platform::GetPrivateProfileString(section, key, "", boardFile_);
}

std::string BoardFile(const std::string& boards, const std::string& extra, int delayMs,
                      int stepPercent) {
  // Defaults give "[Driver]\nDelayMs=1\nStepPercent=25\n\n[Boards]\nBoard1=KX58-0001\n\n",
  // followed by `extra`.
  return "[Driver]\nDelayMs=" + std::to_string(delayMs) +
         "\nStepPercent=" + std::to_string(stepPercent) + "\n\n[Boards]\n" + boards + "\n" + extra;
}

}  // namespace kx::app::testing
