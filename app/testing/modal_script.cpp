/*
 * Drives modal Qt windows from a 10 ms timer. Each poll looks at the active modal widget and
 * records any message box not seen before. If that widget matches the front step, the poll pops
 * the step and queues its action on the event loop. Steps are consumed strictly in order, and
 * waiting time counts only polls where the front step did not match, reset after each match. Once
 * a step runs out of patience, the failure stays set and every later poll tries to close what is
 * on top, so the test's modal loop can return.
 */
#include "app/testing/modal_script.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

namespace kx::app::testing {
namespace {

constexpr int kPollMs = 10;

}  // namespace

ModalScript::ModalScript(int patienceMs) : patienceMs_(patienceMs) {
  // The timer is only configured here; it starts when Start is called.
  poll_.setInterval(kPollMs);
  connect(&poll_, &QTimer::timeout, this, &ModalScript::Poll);
}

ModalScript& ModalScript::Then(QString what, Match match, Act act) {
  steps_.push_back({std::move(what), std::move(match), std::move(act)});
  return *this;
}

ModalScript& ModalScript::Answer(const QString& text, QMessageBox::StandardButton button) {
  return Then(QStringLiteral("message box \"%1\"").arg(text), MessageBoxWith(text),
              [button](QWidget* w) {
                // If the box lacks that button, nothing is clicked, but the step has still been
                // consumed.
                if (QAbstractButton* b = static_cast<QMessageBox*>(w)->button(button)) b->click();
              });
}

void ModalScript::Start() { poll_.start(); }

QString ModalScript::Problem() const {
  if (!failure_.isEmpty()) return failure_;
  if (steps_.empty()) return {};
  // With no failure and no steps left, the result is empty.
  return QStringLiteral("never came: ") + steps_.front().what;
}

void ModalScript::Poll() {
  QWidget* top = QApplication::activeModalWidget();
  if (top != nullptr && top->isVisible()) {
    if (auto* box = qobject_cast<QMessageBox*>(top)) {
      bool known = false;
      // A QPointer turns null when its box is deleted, so a later box at the same address is still
      // recorded.
      for (const QPointer<QWidget>& seen : recorded_) known = known || seen == top;
      if (!known) {
        recorded_.emplace_back(top);
        boxes_.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
      }
    }
  }

  if (!failure_.isEmpty()) {
    // Ends whatever still runs: the modal widget on top, else any dialog.
    if (top != nullptr) {
      // Queued rather than sent at once, so the poll returns first; it repeats on each poll until
      // nothing modal is left.
      QTimer::singleShot(0, top, [top] { QTest::keyClick(top, Qt::Key_Escape); });
    } else {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
          dialog->reject();
      }
    }
    return;
  }
  if (steps_.empty()) return;
  if (top != nullptr && top->isVisible() && steps_.front().match(top)) {
    Act act = std::move(steps_.front().act);
    steps_.pop_front();
    waitedMs_ = 0;
    // If the widget is deleted before the queued call runs, the action is skipped.
    QPointer<QWidget> target(top);
    QTimer::singleShot(0, top, [act, target] {
      if (target) act(target);
    });
    return;
  }
  // Counts poll ticks, not wall time: with the default 30000 ms, the failure comes on the 3001st
  // unmatched poll (30010 > 30000).
  waitedMs_ += kPollMs;
  if (waitedMs_ > patienceMs_) {
    failure_ = QStringLiteral("gave up waiting for ") + steps_.front().what +
               (top ? QStringLiteral("; on top: ") + top->metaObject()->className() + " \"" +
                          top->windowTitle() + "\""
                    : QStringLiteral("; nothing modal on top"));
  }
}

ModalScript::Match MessageBoxWith(const QString& text) {
  return [text](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    return box != nullptr && box->text() == text;
  };
}

ModalScript::Match WidgetIs(const QWidget* widget) {
  return [widget](QWidget* w) { return w == widget; };
}

ModalScript::Act PressEscape() {
  return [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); };
}

ModalScript::Act ClickButton(const char* objectName) {
  return [objectName](QWidget* w) {
    // With no push button of that name, the action does nothing.
    if (auto* button = w->findChild<QPushButton*>(QString::fromLatin1(objectName))) button->click();
  };
}

QString ExecutableCaption() {
  // The application path's file name without its suffixes, e.g. "/build/start_dlg_test" gives
  // "start_dlg_test".
  return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

}  // namespace kx::app::testing
