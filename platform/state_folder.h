// Where a program keeps what it records from one run to the next (the
// update history): one folder for the whole system when it runs as the
// system's administrator, else one of the user's own.
#pragma once

#include <string>

namespace kx::platform {

// What the choice rests on, as the running process finds it.
struct StateFolderFacts {
  bool administrator = false;  // POSIX: effective user id 0
  std::string stateHome;       // POSIX: $XDG_STATE_HOME ("" when unset)
  std::string home;            // POSIX: $HOME, else the user database's home folder
  std::string programData;     // Windows: the ProgramData folder
};

struct StateFolder {
  std::string path;     // empty when no folder can be named (problem says why)
  bool shared = false;  // one folder for the whole system, which every user may read
  std::string problem;  // one line in English
};

// POSIX: /var/lib/<program> for the administrator; else
// $XDG_STATE_HOME/<program> when that is an absolute path (the XDG base
// directory rules ignore a relative one), else <home>/.local/state/<program>.
// Windows: <ProgramData>\<program> for every user, as the machine's
// firmware history belongs to the machine.
StateFolder ChooseStateFolder(const StateFolderFacts& facts, const std::string& program);

// The facts of the running process.
StateFolderFacts CurrentStateFolderFacts();

// Makes `folder.path` and any missing parents. A shared folder gets mode
// 0755, so that every user may read the history in it; a user's folder
// 0700, as the XDG rules ask. An existing folder is left as it is. Empty
// on success, else one line naming the folder and the cause.
std::string MakeStateFolder(const StateFolder& folder);

}  // namespace kx::platform
