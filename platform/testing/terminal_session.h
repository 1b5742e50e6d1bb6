// Test support: a program run with a terminal (a console) as its standard
// input and output, which the test types on and reads, as a person would.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/process.h"
#include "platform/testing/process.h"

namespace kx::testing {

// POSIX: a pseudo-terminal in raw mode, so that what the program writes
// arrives as it stands and what the test types reaches it as typed.
// Windows: a pseudo console (CreatePseudoConsole), where the program's
// standard input and output are the console's own handles; the console
// shows what the program writes and hands the test what it shows, as text
// with the console's control sequences taken out (its lines end in CR LF),
// and a "\n" typed is the Enter key. Systems without one that a test can
// drive report Supported() false; tests skip.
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
  // Adds what the program has written so far to `out`, without waiting
  // (Windows: what the console has shown of it so far).
  void Drain(std::string& out);
  // Its exit code once it has ended (128 + a signal that ended it); nullopt
  // while it runs. Never waits.
  std::optional<int> Ended();

 private:
  struct Terminal;  // the system's side: a pseudo-terminal, a pseudo console
  std::unique_ptr<Terminal> terminal_;
  platform::ProcessId pid_ = -1;
  std::optional<int> status_;
};

}  // namespace kx::testing
