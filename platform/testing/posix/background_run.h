// Test support on POSIX systems: a program left running while the test
// works beside it (types at it, signals it, holds what it waits for), its
// standard streams on files, or on a new pseudo-terminal that is its
// controlling terminal, as a job a shell starts has one.
#pragma once

#include <optional>
#include <string>

#include "platform/process.h"
#include "platform/testing/process.h"

namespace kx::testing {

class BackgroundRun {
 public:
  BackgroundRun() = default;
  ~BackgroundRun();  // a program still running is killed
  BackgroundRun(const BackgroundRun&) = delete;
  BackgroundRun& operator=(const BackgroundRun&) = delete;

  // Start `request.command` (the program by its path, not looked for on
  // PATH; environment and folder as given; `input` and the guard are not
  // used: the test waits as it needs) with standard error into the file
  // `errorFile`, made or emptied, and without waiting for it. False when it
  // could not be started, or when this object started one already.
  //
  // On files: standard input the null device, standard output the file
  // `outputFile`.
  bool StartOnFiles(const ProcessRequest& request, const std::string& outputFile,
                    const std::string& errorFile);
  // On a terminal: the program leads a session of its own whose controlling
  // terminal, standard input and output are a new pseudo-terminal, in the
  // mode a terminal starts in (echo, line editing, Ctrl-C as SIGINT), except
  // that an interrupt does not drop output the test has not read yet.
  bool StartOnTerminal(const ProcessRequest& request, const std::string& errorFile);

  platform::ProcessId pid() const { return pid_; }

  // On a terminal: types `text` as a person at it would; false when the
  // terminal did not take all of it.
  bool Type(const std::string& text);
  // On a terminal: adds what the program has written to it so far to
  // `out`, without waiting. On files: nothing.
  void Drain(std::string& out);
  // Its exit code once it has ended, 128 + the signal that ended it;
  // nullopt while it runs. Never waits.
  std::optional<int> Ended();

 private:
  bool Start(const ProcessRequest& request, const std::string& outputFile,
             const std::string& errorFile);

  platform::ProcessId pid_ = -1;
  int leader_ = -1;    // the terminal's side the test types on and reads
  int follower_ = -1;  // kept open here too, so that the last output stays readable
  std::optional<int> status_;
};

}  // namespace kx::testing
