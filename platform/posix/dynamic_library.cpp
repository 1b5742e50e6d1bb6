/*
 * Loads shared libraries with dlopen. A bare name is first resolved by FindSharedLibrary against
 * LD_LIBRARY_PATH and the system library folders. On failure the returned LibraryOpening carries a
 * problem kind plus either the folders tried or dlerror's text, with no library. A DynamicLibrary
 * closes its module when it is destroyed.
 */
#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include <vector>

#include "platform/environment.h"
#include "platform/posix/library_search.h"

namespace kx::platform {

DynamicLibrary::~DynamicLibrary() { ::dlclose(module_); }

void* DynamicLibrary::Symbol(const char* name) const { return ::dlsym(module_, name); }

std::string DynamicLibrary::InternalName() const {
  const std::size_t slash = path_.rfind('/');
  // For example, "/usr/lib/libz.so" gives "libz.so", and a path with no slash is returned whole.
  return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

LibraryOpening OpenDynamicLibrary(const std::string& name) {
  LibraryOpening opening;
  opening.path = name;
  if (name.find('/') == std::string::npos) {
    // dlopen would search itself, the working directory among its places
    // when LD_LIBRARY_PATH has an empty or relative entry.
    std::vector<std::string> tried;
    const std::optional<std::string> found = FindSharedLibrary(
        name, EnvironmentVariable("LD_LIBRARY_PATH").value_or(""), SystemLibraryFolders(), &tried);
    if (!found) {
      std::string folders;
      // Joins the tried folders with ", ", for example "/a, /b".
      for (const std::string& folder : tried) folders += (folders.empty() ? "" : ", ") + folder;
      opening.problem = LibraryProblem::kNotFound;
      // The text starts mid-sentence, so it reads as the end of a message the caller begins.
      opening.searched =
          "the absolute folders of LD_LIBRARY_PATH nor in the system's library folders (" +
          folders + ")";
      return opening;
    }
    opening.path = *found;
  }
  // RTLD_NOW binds every symbol now, so a missing one fails here rather than at its first call.
  // RTLD_LOCAL keeps the library's symbols from libraries loaded later.
  void* module = ::dlopen(opening.path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = ::dlerror();
    opening.problem = LibraryProblem::kCannotLoad;
    opening.error = why != nullptr ? why : "";
    return opening;
  }
  opening.library.reset(new DynamicLibrary(module, opening.path));
  return opening;
}

std::string SharedLibraryFileName(std::string_view base) {
  // For example, "z" gives "libz.so".
  return "lib" + std::string(base) + ".so";
}

}  // namespace kx::platform
