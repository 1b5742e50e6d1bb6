#include "fuzz/fuzz_scratch.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace kx::fuzz {
namespace {

// A new folder under the system's temporary folder ($TMPDIR on POSIX): a
// name that is taken is never used, so no other process's folder is shared.
std::string MakeFolder() {
  namespace fs = std::filesystem;
  std::error_code failed;
  const fs::path base = fs::temp_directory_path(failed);
  std::random_device seed;
  std::mt19937_64 names(seed());
  for (int attempt = 0; !failed && attempt < 100; ++attempt) {
    const fs::path folder = base / ("kx-fuzz-" + std::to_string(names()));
    if (fs::create_directory(folder, failed)) {
      fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, failed);
      if (!failed) return folder.string();
    }
  }
  std::fprintf(stderr, "kx fuzz: cannot make a scratch folder: %s\n", failed.message().c_str());
  std::abort();
}

void RemoveFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(ScratchFolder(), ignored);
}

}  // namespace

const std::string& ScratchFolder() {
  static const std::string folder = MakeFolder();
  // Registered once the path is made, so it runs before the path is destroyed.
  static const bool removedAtExit = std::atexit(RemoveFolder) == 0;
  (void)removedAtExit;
  return folder;
}

std::string ScratchPath(const std::string& name) { return ScratchFolder() + "/" + name; }

void WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  if (!out) {
    std::fprintf(stderr, "kx fuzz: cannot write %s\n", path.c_str());
    std::abort();
  }
}

}  // namespace kx::fuzz
