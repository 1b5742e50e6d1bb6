/*
 * Implements the test window: each call the dialog makes is stored in a public field for the test
 * to read, and questions are answered from fields the test set beforehand. Waits block on the
 * window's own ConditionWaker and never last past waitCap.
 */
#include "tests/recording_window.h"

#include <algorithm>

namespace kx::testing {

void RecordingWindow::SetLogText(const std::string& text) {
  log = text;
  logViews.push_back(text);
}

void RecordingWindow::SetButtonTexts(const std::string& start, const std::string& cancel) {
  startText = start;
  cancelText = cancel;
}

MessageAnswer RecordingWindow::ShowMessage(const std::string& text, MessageIcon icon,
                                           MessageButtons buttons) {
  messages.push_back({text, icon, buttons});
  // An OK-only message asks nothing, so it takes no queued answer.
  if (buttons == MessageButtons::kOk) return MessageAnswer::kOk;
  if (answers.empty()) return MessageAnswer::kNo;
  MessageAnswer answer = answers.front();
  answers.pop_front();
  return answer;
}

std::optional<std::string> RecordingWindow::ChooseBoard(const std::vector<std::string>& ids) {
  boardLists.push_back(ids);
  return boardChoice;
}

WaitOutcome RecordingWindow::WaitForWake(std::optional<std::chrono::milliseconds> timeout) {
  ++waits;
  const auto deadline =
      std::chrono::steady_clock::now() + (timeout ? std::min(*timeout, waitCap) : waitCap);
  for (;;) {
    switch (waker.Wait(deadline)) {
      case WakeWait::kWoken:
        return WaitOutcome::kSignalled;
      case WakeWait::kTimedOut:
        return WaitOutcome::kTimedOut;
      case WakeWait::kNudged:
        break;  // nobody nudges a test's window; wait on
    }
  }
}

}  // namespace kx::testing
