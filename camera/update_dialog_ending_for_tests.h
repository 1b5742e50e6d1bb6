// For the tests of the update dialog's failures: the dialog run on a fake
// board in the working directory, and how it ended as plain values.
#pragma once

#include <string>
#include <vector>

#include "camera/next_dlg.h"
#include "tests/fake_driver.h"
#include "tests/package_fixture.h"
#include "tests/recording_window.h"

namespace kx::testing {

// A package whose every component is newer than the fake board's.
inline FixturePackage Package() {
  return {{{"01_02_00", PatternBytes(40, 1)},
           {"01_02_00", PatternBytes(30, 2)},
           {"01_02_00", PatternBytes(20, 3)},
           {"01_01_00", PatternBytes(10, 4)}}};
}

// What the dialog ended with, as plain values (a child process sends them).
struct Ending {
  int errorCode = -1;
  std::string log;
  std::vector<std::string> messages;
  DataFailureStep step = DataFailureStep::kNone;
  std::string file;
  std::string reason;
  std::vector<std::string> choices;
};

inline Ending RunDialog(const NextDlgOptions& extra = {}) {
  FakeDriver driver;
  driver.slots = {"KX58-0001"};
  driver.versions = {{3, "V01.01.00"}, {5, "V01.01.00"}, {9, "V01.00.00"}};
  RecordingWindow window;
  NextDlgOptions options = extra;
  options.language = Language::kEnglish;
  options.lockBoard = false;  // not what these tests are about
  CNextDlg dialog(driver, window, options);
  dialog.OnInitDialog();
  Ending ending;
  ending.errorCode = dialog.ErrorCode();
  ending.log = dialog.Log();
  for (const auto& message : window.messages) ending.messages.push_back(message.text);
  ending.step = dialog.FailureReason().step;
  ending.file = dialog.FailureReason().file;
  ending.reason = dialog.FailureReason().text;
  for (const ComponentFileChoice& choice : dialog.ComponentFileChoices()) {
    ending.choices.push_back(DescribeComponentFileChoice(choice));
  }
  return ending;
}

}  // namespace kx::testing
