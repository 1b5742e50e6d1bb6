/*
 * Lists the entries of one folder whose names match a wildcard pattern, and returns the regular
 * files with their sizes, sorted by name. stat follows links, so a link to a regular file counts.
 * An entry whose stat fails is skipped without a word, while other non-regular matches are
 * reported as refused. An unopenable folder gives an empty list.
 */
#include "platform/file_search.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/file_problem.h"
#include "platform/posix/file_type.h"

namespace kx::platform {

std::vector<FoundFile> FindAllMatches(const std::string& pattern, const std::string& folder) {
  std::vector<FoundFile> found;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return found;
  // For "." the names stay bare, so "KXFirmv0_0_2.s" is stat'ed and reported without a "./".
  const std::string prefix = folder == "." ? std::string() : folder + "/";
  while (const dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (!WildcardMatch(pattern, name)) continue;
    struct stat info {};
    if (stat((prefix + name).c_str(), &info) != 0) continue;
    if (!S_ISREG(info.st_mode)) {
      // Named like an update file and yet no file: say so, or its absence
      // puzzles.
      ReportFileRefusal(prefix + name, FileStatus::NotRegular(FileTypeOfMode(info.st_mode)),
                        FileUse::kSearch);
      continue;
    }
    found.push_back(FoundFile{std::move(name), static_cast<std::uint64_t>(info.st_size)});
  }
  closedir(dir);
  // readdir order is unspecified; sorting makes the result the same on every system.
  std::sort(found.begin(), found.end(),
            [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
  return found;
}

}  // namespace kx::platform
