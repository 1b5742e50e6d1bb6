// Test support: a program run with a terminal (a console) as its standard
// input and output, which the test types on and reads, as a person would.
#pragma once

#include <optional>
#include <string>

#include "platform/process.h"
#include "platform/testing/process.h"

namespace kx::testing {

// POSIX: a pseudo-terminal in raw mode, so that what the program writes
// arrives as it stands and what the test types reaches it as typed. Systems
// without one that a test can drive report Supported() false; tests skip.
class TerminalSession {
 public:
  static bool Supported();

  TerminalSession();
  ~TerminalSession();  // a program still running is killed
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Starts `request.command` (environment and folder as given; standard
  // error into the file `errorFile`); false when it could not start.
  // `request.input` and the guard are not used: the test types and waits.
  bool Start(const ProcessRequest& request, const std::string& errorFile);
  platform::ProcessId pid() const { return pid_; }

  bool Type(const std::string& text);
  // Adds what the program has written so far to `out`, without waiting.
  void Drain(std::string& out);
  // Its exit code once it has ended (128 + a signal that ended it); nullopt
  // while it runs. Never waits.
  std::optional<int> Ended();

 private:
  int leader_ = -1;
  int follower_ = -1;  // kept open here too, so that the last output stays readable
  platform::ProcessId pid_ = -1;
  std::optional<int> status_;
};

}  // namespace kx::testing
