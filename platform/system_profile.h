// The system's own private-profile functions, where the system has them
// (Windows: GetPrivateProfileStringW, GetPrivateProfileIntW and
// WritePrivateProfileStringW): a second opinion on the files that our reader
// and writer (private_profile.h) handle. The program itself uses ours, which
// replaces a file atomically and keeps its form; the tests hold the two side
// by side. POSIX systems have none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kx::platform {

// True where the system has profile functions of its own.
bool HaveSystemProfileFunctions();

// The value of `key` in `section` of the file at `path` as the system reads
// it; nullopt when the system finds no such key (or has no such function).
std::optional<std::string> SystemProfileString(const std::string& section, const std::string& key,
                                               const std::string& path);

// The same read as an integer; `defaultValue` where the system finds none.
std::uint32_t SystemProfileInt(const std::string& section, const std::string& key,
                               std::int32_t defaultValue, const std::string& path);

// The names of the file's sections, and of the keys of one section, in the
// order of the file, as the system lists them (empty without such functions).
std::vector<std::string> SystemProfileSectionNames(const std::string& path);
std::vector<std::string> SystemProfileKeyNames(const std::string& section, const std::string& path);

// Sets the value as the system writes it; false when the system refuses (or
// has no such function).
bool SystemWriteProfileString(const std::string& section, const std::string& key,
                              const std::string& value, const std::string& path);

}  // namespace kx::platform
