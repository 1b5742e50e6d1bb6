// Test support: another program run to its end, its output kept apart.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kx::testing {

// A program to run and the surroundings it runs in.
struct ProcessRequest {
  // The program, then its arguments, each passed as it stands. A program
  // without a folder in its name is looked for on PATH.
  std::vector<std::string> command;
  // Changes to this process's environment: a value sets a variable, nullopt
  // removes it.
  std::map<std::string, std::optional<std::string>> environment;
  // The working folder; empty: this process's.
  std::string folder;
  // Standard input; nullopt: an empty one (the null device).
  std::optional<std::string> input;
  // The program is killed should it still run after this long: a guard
  // against a hang, not a measure.
  unsigned guardSeconds = 120;
};

// How a run ended and what it printed.
struct ProcessOutcome {
  bool started = false;  // false: `whyNot` says why it could not be started
  std::string whyNot;
  int status = -1;         // the exit code; POSIX: 128 + the signal that ended it
  bool signalled = false;  // POSIX: a signal ended it (status says which)
  bool timedOut = false;   // the guard ended it
  std::string out;         // standard output
  std::string err;         // standard error
};

// Runs `request` to its end. Safe while other threads run.
ProcessOutcome RunProcess(const ProcessRequest& request);

// `command` run by the system's shell (POSIX: /bin/sh -c; Windows: cmd /c).
ProcessOutcome RunShellCommand(const std::string& command);

// A fresh, empty folder under the system's temporary folder whose name
// starts with `prefix`; only this user may use it. Throws when none can be made.
std::string MakeTemporaryFolder(const std::string& prefix);

}  // namespace kx::testing
