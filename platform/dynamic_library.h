// Shared libraries loaded at run time (the camera driver).
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kx::platform {

struct LibraryOpening;

// A loaded library; unloaded with the object. Whatever came from it (a
// function, a thread running its code) must be done with before then.
class DynamicLibrary {
 public:
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // The address of the exported symbol `name`, null when the library has
  // none of that name. Names are looked up as given, undecorated.
  void* Symbol(const char* name) const;

  // The file that was loaded.
  const std::string& path() const { return path_; }

  // The name the library gives itself, which stays with it when its file is
  // copied or renamed: on Windows the InternalName of its version resource
  // (empty when it has none). A POSIX library carries no such name: there
  // it is the loaded file's name without its folder.
  std::string InternalName() const;

 private:
  friend LibraryOpening OpenDynamicLibrary(const std::string& name);
  DynamicLibrary(void* module, std::string path) : module_(module), path_(std::move(path)) {}
  void* module_;
  std::string path_;
};

enum class LibraryProblem {
  kNone,
  kNotFound,    // a bare name found in none of the places looked in (`searched`)
  kCannotLoad,  // the system refused to load the file (`error`: its words)
};

struct LibraryOpening {
  std::unique_ptr<DynamicLibrary> library;  // set for kNone
  LibraryProblem problem = LibraryProblem::kNone;
  std::string path;      // the file loaded or refused; for kNotFound the name asked for
  std::string searched;  // kNotFound: where it was looked for, in words that follow
                         // "cannot find NAME in "
  std::string error;     // kCannotLoad: the system's words
};

// Loads `name`. A name with a folder in it is loaded from that path as it
// stands. A bare file name is looked for only where a program's libraries
// belong and never in the working folder, where anyone could put a library
// for a program run as an administrator: on POSIX systems the absolute
// entries of LD_LIBRARY_PATH, then the system's library folders (ld.so.conf
// and the built-in ones); on Windows the program's own folder, then the
// system folder.
LibraryOpening OpenDynamicLibrary(const std::string& name);

// The file name of the shared library `base` on this system:
// "libbase.so" on POSIX systems, "base.dll" on Windows.
std::string SharedLibraryFileName(std::string_view base);

}  // namespace kx::platform
