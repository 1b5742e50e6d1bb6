#include "cli/terminal_window.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "camera/run_steps.h"
#include "camera/text_fields.h"
#include "cli/log_file.h"
#include "cli/terminal_input.h"
#include "cli/terminal_text.h"
#include "platform/local_date.h"

namespace kx::cli {
namespace {

std::string Timestamp() {
  const platform::LocalTime now = platform::NowLocal();
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", now.date.year,
                now.date.month, now.date.day, now.hour, now.minute, now.second, now.millisecond);
  return text;
}

std::string WithLf(std::string text) {
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at)) {
    text.erase(at, 1);
  }
  return text;
}

// The string-table heading of a message with `icon`; a message without an
// icon shows the warning icon.
int HeadingId(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::kQuestion: return 440;
    case MessageIcon::kError: return 442;
    case MessageIcon::kInformation: return 443;
    case MessageIcon::kWarning:
    case MessageIcon::kNone: break;
  }
  return 441;
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

TerminalWindow::TerminalWindow(TerminalAnswers answers, Language language, std::FILE* out,
                               bool drawBar, std::FILE* notices)
    : answers_(std::move(answers)),
      language_(language),
      out_(out),
      drawBar_(drawBar),
      notices_(notices) {}

void TerminalWindow::ClearBar() {
  if (!barVisible_) return;
  // The bar's line becomes the open line again, shown whole.
  Put("\r\033[K" + openLine_);
  barVisible_ = false;
  lineBroken_ = false;
}

void TerminalWindow::LogLine(const std::string& line) {
  if (answers_.logFile == nullptr) return;
  // A message of several lines gets the stamp on each: every line of the
  // file starts with its time.
  const std::string stamp = Timestamp();
  std::string lines;
  for (std::size_t from = 0;;) {
    const std::size_t end = line.find('\n', from);
    lines += stamp + " " + line.substr(from, end - from) + "\n";
    if (end == std::string::npos) break;
    from = end + 1;
  }
  answers_.logFile->Append(lines);
}

void TerminalWindow::Write(const std::string& text) {
  // On a terminal the open line is printed as it grows; elsewhere only
  // whole lines are, so that progress lines never split a log line.
  std::string shown;
  for (char c : WithLf(text)) {
    if (drawBar_ && lineBroken_) {
      // Other output cut the line: show it again from its start.
      shown += openLine_;
      lineBroken_ = false;
    }
    if (c == '\n') {
      if (!drawBar_) shown += openLine_;
      shown += '\n';
      LogLine(openLine_);
      openLine_.clear();
      brokenAt_ = 0;
    } else {
      openLine_ += c;
      if (drawBar_) shown += c;
    }
  }
  Put(shown);
}

void TerminalWindow::Put(const std::string& text) { platform::WriteText(out_, text); }

void TerminalWindow::BreakLine() {
  ClearBar();
  if (drawBar_) {
    if (!openLine_.empty() && !lineBroken_) {
      Put("\n");
      lineBroken_ = true;
    }
  } else if (openLine_.size() > brokenAt_) {
    Put(openLine_ + "\n");
    brokenAt_ = openLine_.size();
  }
}

void TerminalWindow::SetLogText(const std::string& text) {
  ClearBar();
  if (text.compare(0, shown_.size(), shown_) == 0) {
    Write(text.substr(shown_.size()));
  } else {
    // The log never shrinks; should it, show it whole from a fresh line.
    if (!openLine_.empty()) Write("\n");
    Write(text);
  }
  shown_ = text;
}

void TerminalWindow::ShowProgress(const std::string& logWithProgress, std::int32_t percent) {
  NoticeInterrupts();
  const std::string progress = logWithProgress.substr(shown_.size());
  if (!drawBar_) {
    BreakLine();
    Put(progress + "\n");
    return;
  }
  constexpr int kWidth = 30;
  int filled = percent < 0 ? 0 : percent > 100 ? kWidth : percent * kWidth / 100;
  std::string bar = "[";
  bar.append(filled, '#').append(kWidth - filled, ' ').append("] ");
  // The cursor is at the end of the open line, or at the start of a fresh
  // line below other output (a question and its answer, a status line):
  // either way the line is drawn anew from its start, and once drawn the
  // open line is whole on it again, so nothing that follows repeats it.
  Put("\r\033[K" + openLine_ + " " + bar + progress);
  barVisible_ = true;
  lineBroken_ = false;
}

void TerminalWindow::SetStatusText(const std::string& text) {
  if (text.empty()) return;
  BreakLine();
  Put("[" + text + "]\n");
}

MessageAnswer TerminalWindow::ShowMessage(const std::string& text, MessageIcon icon,
                                          MessageButtons buttons) {
  BreakLine();
  const std::string heading = Text(HeadingId(icon));
  // The text as the string table gives it; only what was filled into it (a
  // board id, a file name) can hold control characters, and those are shown
  // escaped.
  Put("\n" + heading + "\n" + ForTerminalLines(text) + "\n");
  LogLine(heading + " " + text);
  if (buttons == MessageButtons::kOk) return MessageAnswer::kOk;
  if (answers_.downgrade) {
    Put(*answers_.downgrade ? "[y/N] y (answered by --yes)\n" : "[y/N] n (answered by --no)\n");
    return *answers_.downgrade ? MessageAnswer::kYes : MessageAnswer::kNo;
  }
  if (!answers_.interactive) {
    // Nobody to ask: an older version is never written unattended.
    Put("[y/N] n (no terminal to ask and neither --yes nor --no)\n");
    return MessageAnswer::kNo;
  }
  Put("[y/N] ");
  std::string reply;
  const platform::NativeHandle interrupts =
      interrupts_ != nullptr ? interrupts_->waitable() : platform::kNoHandle;
  switch (ReadAnswerLine(answers_.input, interrupts, reply)) {
    case LineRead::kLine:
      break;
    case LineRead::kInterrupted:
      // An interrupt at the question is the answer No, at once: nothing
      // is being written yet.
      interrupts_->TakeInterrupts();
      Put("\nn (interrupted)\n");
      return MessageAnswer::kNo;
    case LineRead::kEnd:
      Put("\n");  // the cursor stood after the prompt
      reply.clear();
      break;
  }
  return (reply == "y" || reply == "Y" || reply == "yes") ? MessageAnswer::kYes : MessageAnswer::kNo;
}

std::optional<std::string> TerminalWindow::ChooseBoard(const std::vector<std::string>& ids) {
  // Only asked on a terminal: without one the dialog is told that nobody
  // can choose (NextDlgOptions::canChooseBoard) and refuses by itself, as it
  // takes a board named with --board without asking.
  BreakLine();
  std::string list = "\n" + Text(601) + "\n";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    list += "  " + std::to_string(i + 1) + ") " + ForTerminal(ids[i]) + "\n";
  }
  Put(list);
  const std::string count = std::to_string(ids.size());
  for (int attempt = 1;; ++attempt) {
    Put(FillTextFields(Text(445), {{"count", count}}));
    std::string reply;
    if (ReadAnswerLine(answers_.input, platform::kNoHandle, reply) != LineRead::kLine) {
      Put("\n");
      choiceProblem_ = "the board choice was cancelled";
      return std::nullopt;
    }
    const std::string answer = Trimmed(reply);
    if (answer.empty()) return ids.front();
    // A number is decimal digits alone; one past what fits is past the end.
    std::size_t number = 0;
    const char* end = answer.data() + answer.size();
    const auto [stop, error] = std::from_chars(answer.data(), end, number);
    const bool digits = stop == end && std::all_of(answer.begin(), answer.end(), [](char c) {
      return c >= '0' && c <= '9';
    });
    if (digits && error == std::errc() && number >= 1 && number <= ids.size()) {
      return ids[number - 1];
    }
    const std::string why =
        FillTextFields(Text(digits ? 446 : 447), {{"answer", answer}, {"count", count}});
    Put(ForTerminal(why) + "\n");
    if (attempt == kBoardChoiceTries) {
      choiceProblem_ = "no board was chosen: " + std::to_string(kBoardChoiceTries) +
                       " answers named none of the " + count + " boards";
      return std::nullopt;
    }
  }
}

WaitOutcome TerminalWindow::WaitForWake(std::optional<std::chrono::milliseconds> timeout) {
  // An interrupt nudges the wait (InterruptListener): it is told while the
  // driver is still busy, and the wait goes on to its limit.
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> deadline;
  if (timeout) deadline = Clock::now() + *timeout;
  for (;;) {
    NoticeInterrupts();
    switch (waker_.Wait(deadline)) {
      case WakeWait::kWoken:
        return WaitOutcome::kSignalled;
      case WakeWait::kTimedOut:
        return WaitOutcome::kTimedOut;
      case WakeWait::kNudged:
        break;
    }
  }
}

std::string TerminalWindow::WrittenLabel() const {
  std::size_t latest = 0;
  std::string label;
  for (const RunStep& step : kRunSteps) {
    const std::size_t at = shown_.rfind(Text(step.logString));
    if (at != std::string::npos && (label.empty() || at >= latest)) {
      latest = at;
      label = TraitsOf(step.component).label;
    }
  }
  return label;
}

void TerminalWindow::NoticeInterrupts() {
  if (interrupts_ == nullptr || !interrupts_->TakeInterrupts() || interruptNoticed_) return;
  interruptNoticed_ = true;
  const std::string notice = FillTextFields(Text(444), {{"label", WrittenLabel()}});
  BreakLine();
  platform::WriteText(notices_, ForTerminal(notice) + "\n");
  LogLine(notice);
}

void TerminalWindow::Finish() {
  ClearBar();
  if (!openLine_.empty()) {
    if (drawBar_ ? !lineBroken_ : openLine_.size() > brokenAt_) {
      Put(drawBar_ ? std::string("\n") : openLine_ + "\n");
    }
    LogLine(openLine_);
    openLine_.clear();
    lineBroken_ = false;
    brokenAt_ = 0;
  }
  std::fflush(out_);
}

}  // namespace kx::cli
