#include "platform/file_search.h"

#include "platform/win32/windows_api.h"

#include <algorithm>

#include "platform/file_problem.h"
#include "platform/win32/file_kind.h"
#include "platform/win32/utf16.h"

namespace kx::platform {

std::vector<FoundFile> FindAllMatches(const std::string& pattern, const std::string& folder) {
  std::vector<FoundFile> found;
  const std::string prefix = folder == "." ? std::string() : folder + "\\";
  const std::optional<std::wstring> query = Utf8ToUtf16Path(prefix + pattern);
  if (!query) return found;
  // The system matches the pattern, letters without regard to case.
  WIN32_FIND_DATAW entry{};
  HANDLE search = ::FindFirstFileExW(query->c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    const std::optional<std::string> name = Utf16ToUtf8Path(entry.cFileName);
    // The system also matches a name's short 8.3 form ("*.rbf" finds
    // "a.rbfx" as "A~1.RBF") and has rules of its own for '?' and dots: only
    // the names our rule takes are the update files both systems find.
    if (!name || !WildcardMatch(pattern, *name)) continue;
    if (const std::optional<FileType> type = win32::TypeOfAttributes(entry.dwFileAttributes)) {
      // Named like an update file and yet no file (a folder, a link): say
      // so, or its absence puzzles.
      ReportFileRefusal(prefix + *name, FileStatus::NotRegular(*type), FileUse::kSearch);
      continue;
    }
    const std::uint64_t size =
        static_cast<std::uint64_t>(entry.nFileSizeHigh) << 32 | entry.nFileSizeLow;
    found.push_back(FoundFile{*name, size});
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  std::sort(found.begin(), found.end(),
            [](const FoundFile& a, const FoundFile& b) { return a.name < b.name; });
  return found;
}

}  // namespace kx::platform
