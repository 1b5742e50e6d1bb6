/*
 * Reads INI files through an outside reader and keeps each file's entries as section, key and
 * value triples in the order the reader gives them. ReadAll first asks the system's own INI
 * reader. Where that has no answer, it runs the Python script once for all paths and parses its
 * tab-separated lines. Problems are reported as non-fatal gtest failures, and the file's entries
 * stay empty. Lookups scan the entries in order.
 */
#include "tests/ini_judge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <utility>

#include "platform/testing/system_ini.h"
#include "tests/scratch_dir.h"

namespace kx::testing {

// ReadAll returns one object per path, so front() exists for the single path; it is moved out.
JudgedIni::JudgedIni(const std::string& path) : JudgedIni(std::move(ReadAll({path}).front())) {}

std::vector<JudgedIni> JudgedIni::ReadAll(const std::vector<std::string>& paths) {
  std::vector<JudgedIni> files;
  // One empty object per path is made up front, so results from either reader are placed by index.
  for (std::size_t i = 0; i < paths.size(); ++i) files.push_back(JudgedIni());
  // Where the system reads INI files itself (Windows), it is the judge: no
  // Python runs there.
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::optional<std::vector<SystemIniEntry>> entries = SystemIniEntries(paths[i]);
    // No entries from the system reader sends this file, and the rest, to the Python script.
    if (!entries) break;
    for (const SystemIniEntry& entry : *entries) {
      files[i].entries_.push_back({entry.section, entry.key, entry.value});
    }
    // The method returns here only once the last path has been read by the system.
    if (i + 1 == paths.size()) return files;
  }
  std::string command = "python3 '" + SourceDir() + "/tests/ini_judge.py' read-many";
  for (const std::string& path : paths) command += " '" + path + "'";
  int status = -1;
  const std::string out = CaptureCommand(command, &status);
  if (status != 0) {
    ADD_FAILURE() << "configparser does not read all of the files (status " << status
                  << "): " << command;
    return files;
  }
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> fields;
    // The line is split at no more than three tabs, so a value keeps its own tabs: "f\ts\tk\ta\tb"
    // gives f, s, k and "a\tb".
    for (std::size_t from = 0;;) {
      const std::size_t tab = line.find('\t', from);
      // The value is the rest of the line, whatever it holds.
      if (tab == std::string::npos || fields.size() == 3) {
        fields.push_back(line.substr(from));
        break;
      }
      fields.push_back(line.substr(from, tab - from));
      from = tab + 1;
    }
    // The first field must equal one of the given paths exactly, or the line is reported and
    // dropped.
    const auto file = std::find(paths.begin(), paths.end(), fields[0]);
    if (fields.size() != 4 || file == paths.end()) {
      ADD_FAILURE() << "the judge's line is not file, section, key and value: " << line;
      continue;
    }
    files[file - paths.begin()].entries_.push_back({fields[1], fields[2], fields[3]});
  }
  return files;
}

std::vector<std::string> JudgedIni::Sections() const {
  std::vector<std::string> sections;
  for (const Entry& entry : entries_) {
    // A linear search keeps the order in which sections first appear.
    if (std::find(sections.begin(), sections.end(), entry.section) == sections.end()) {
      sections.push_back(entry.section);
    }
  }
  return sections;
}

std::optional<std::string> JudgedIni::Get(const std::string& section,
                                          const std::string& key) const {
  for (const Entry& entry : entries_) {
    // The first match wins, so a key listed twice returns its earlier value.
    if (entry.section == section && entry.key == key) return entry.value;
  }
  return std::nullopt;
}

std::string JudgedIni::GetOr(const std::string& section, const std::string& key,
                             const std::string& fallback) const {
  return Get(section, key).value_or(fallback);
}

std::string JudgedIni::Lines() const {
  std::string lines;
  for (const Entry& entry : entries_) {
    lines += entry.section + "\t" + entry.key + "\t" + entry.value + "\n";
  }
  return lines;
}

}  // namespace kx::testing
