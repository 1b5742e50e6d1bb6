#include "cli/driver_choice.h"

#include <filesystem>

#include "cli/commands.h"
#include "platform/executable_name.h"

namespace kx::cli {

namespace fs = std::filesystem;

namespace {

// Paths are UTF-8 texts here; std::filesystem takes a plain string in the
// system's narrow encoding, which on Windows is not UTF-8.
fs::path PathOf(const std::string& text) {
  return fs::path(std::u8string(text.begin(), text.end()));
}

std::string TextOf(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

std::vector<std::string> SimulatedBoardPlaces(const std::string& executableFolder) {
  const fs::path folder = PathOf(executableFolder);
  const std::string library = SimulatedBoardLibraryName();
  std::vector<fs::path> candidates;
  if (library == DefaultDriverLibraryName()) {
    // It carries the vendor's name (Windows): beside the program the system
    // would load it for the real driver, so it lives in a folder of its own.
    candidates = {folder / "simulated" / library, folder / "../simboard" / library};
  } else {
    candidates = {folder / library, folder / "../lib/kxupdate" / library,
                  folder / "../simboard" / library};
  }
  std::vector<std::string> places;
  for (const fs::path& place : candidates) places.push_back(TextOf(place.lexically_normal()));
  return places;
}

std::optional<std::string> SimulatedBoardLibrary(std::string* error) {
  const std::optional<std::string> self = platform::ExecutablePath();
  if (!self) {
    if (error) *error = "cannot find the simulated board: the program's own path is unknown";
    return std::nullopt;
  }
  const std::vector<std::string> places = SimulatedBoardPlaces(TextOf(PathOf(*self).parent_path()));
  std::string tried;
  for (const std::string& place : places) {
    std::error_code ignored;
    if (fs::is_regular_file(PathOf(place), ignored)) return place;
    tried += (tried.empty() ? "" : ", ") + place;
  }
  if (error) *error = "cannot find the simulated board's library; looked for " + tried;
  return std::nullopt;
}

std::unique_ptr<DriverLibrary> LoadDriver(const DriverChoice& choice) {
  std::string library = choice.library;
  std::string error;
  if (library.empty() && choice.simulate) {
    auto found = SimulatedBoardLibrary(&error);
    if (!found) {
      PrintError(error);
      return nullptr;
    }
    library = *found;
  }
  if (library.empty()) library = DriverLibraryFromEnvironment();
  auto driver = DriverLibrary::Open(library, &error);
  if (!driver) {
    PrintError(error);
    // What else there is to load; --simulate has named the places it tried.
    if (!choice.simulate) {
      PrintError(choice.library.empty()
                     ? "(use --simulate for the simulated board, or --driver LIB)"
                     : "(use --simulate for the simulated board)");
    }
  }
  return driver;
}

}  // namespace kx::cli
