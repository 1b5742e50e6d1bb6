// Test support: INI files as the system's own profile functions read them,
// a judge of the files our code writes from outside our code: the whole file
// through the reads of platform/system_profile.h (Windows:
// GetPrivateProfileStringW, which reads a file without a byte-order mark in
// the legacy code page, and takes a pair of quotes off a value). POSIX
// systems have none; tests judge with Python's configparser there
// (tests/ini_judge.h).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kx::testing {

struct SystemIniEntry {
  std::string section;
  std::string key;
  std::string value;
};

// Every key of the file at `path` with its section and value, in file order
// (the first of keys or sections of one name only, as the system reads them);
// nullopt where the system has no profile functions.
std::optional<std::vector<SystemIniEntry>> SystemIniEntries(const std::string& path);

}  // namespace kx::testing
