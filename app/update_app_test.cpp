// CUpdateApp: the single-instance rule, run on the built DERadori, and the
// update dialog when no driver library can be loaded.
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "app/next_dlg_window.h"
#include "app/testing/modal_script.h"
#include "app/testing/qt_test_main.h"
#include "app/testing/wizard_scratch.h"
#include "app/update_app.h"
#include "camera/next_dlg.h"
#include "camera/unavailable_driver.h"
#include "history/history_file.h"
#include "platform/environment.h"
#include "platform/named_lock.h"
#include "res/string_table.h"
#include "tests/wait_until.h"

using kx::app::CNextDlgWindow;
using kx::app::CUpdateApp;
using kx::app::testing::ClickButton;
using kx::app::testing::ModalScript;
using kx::app::testing::WidgetOfType;
using kx::app::testing::WizardScratch;

namespace {

// A platform plugin that does not exist: a process that opens a display
// with it dies, so one that exits 0 with it has shown nothing.
constexpr const char* kNoDisplay = "kx-no-such-platform";

constexpr int kHangGuardMs =
    static_cast<int>(std::chrono::milliseconds(kx::testing::kHangGuard).count());

struct Finished {
  bool inTime;
  QProcess::ExitStatus status;
  int code;
};

// Runs the program to its end; the limit only ends one that hangs.
Finished RunWithoutDisplay(const QString& program) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", kNoDisplay);
  process.setProcessEnvironment(env);
  process.start(program, {"--some", "argument"});
  const bool inTime = process.waitForFinished(kHangGuardMs);
  if (!inTime) {
    process.kill();
    process.waitForFinished();
  }
  return {inTime, process.exitStatus(), process.exitCode()};
}

}  // namespace

class CUpdateAppTest : public QObject {
  Q_OBJECT

 private slots:
  // While a first DERadori runs its start dialog, a second start under the
  // same name ends by itself with 0 and opens no display (one that waited
  // for the first would run into the hang guard, as the first never ends by
  // itself); a copy under another name does not see the first and tries to
  // open its own.
  void secondInstanceEndsAtOnce() {
    WizardScratch scratch;
    QProcess first;
    first.start(QStringLiteral(DERADORI_PATH), {});
    QVERIFY(first.waitForStarted(kHangGuardMs));
    // The first instance holds the lock once its id is in the lock file.
    const auto probe = CUpdateApp::SingleInstanceLock("DERadori");
    QTRY_VERIFY_WITH_TIMEOUT(probe->HolderPid() == first.processId(), kHangGuardMs);

    const Finished second = RunWithoutDisplay(QStringLiteral(DERADORI_PATH));
    QVERIFY2(second.inTime, "the second instance waited instead of ending");
    QCOMPARE(second.status, QProcess::NormalExit);
    QCOMPARE(second.code, 0);
    // The first is still up, in its start dialog.
    QCOMPARE(first.state(), QProcess::Running);

    const QString copy = QString::fromStdString(scratch.path() + "/DERadoriCopy");
    QVERIFY(QFile::copy(QStringLiteral(DERADORI_PATH), copy));
    const Finished other = RunWithoutDisplay(copy);
    QVERIFY(other.inTime);
    QVERIFY2(other.status != QProcess::NormalExit || other.code != 0,
             "a copy under another name must not take the first for itself");

    first.kill();
    QVERIFY(first.waitForFinished(kHangGuardMs));
  }

  // Without a loadable driver the dialog ends as without a board: the 01
  // box, the log names the library's start failure, Cancel ends it.
  void missingDriverLibraryGivesError01() {
    WizardScratch scratch;
    const std::string saved = kx::platform::EnvironmentVariable("KXUPDATE_DRIVER").value_or("");
    kx::platform::SetEnvironmentVariable("KXUPDATE_DRIVER", scratch.path() + "/no-such-driver.so");
    QString log;
    ModalScript script;
    script
        .Answer(QString::fromStdString(kx::LoadString(401, kx::Language::kEnglish)),
                QMessageBox::Ok)
        .Then("stopped update dialog", WidgetOfType<CNextDlgWindow>(), [&](QWidget* w) {
          log = w->findChild<QPlainTextEdit*>("log1002")->toPlainText();
          ClickButton("cancelButton")(w);
        });
    script.Start();
    CUpdateApp::RunUpdateDialog(kx::Language::kEnglish);
    kx::platform::SetEnvironmentVariable("KXUPDATE_DRIVER", saved);
    QVERIFY2(script.Finished(), qPrintable(script.Problem()));
    const QString label =
        QString::fromStdString(kx::CNextDlg::DriverErrorLabel(kx::kDriverLibraryUnavailable));
    QVERIFY2(log.endsWith("(" + label + ")"), qPrintable(log));
    QVERIFY(!scratch.BoardFileExists());
  }

  // The wizard records each run on the board, under its own name, in the
  // history KXUPDATE_HISTORY names: a completed update, then one that is
  // not needed.
  void runsAreAddedToTheHistory() {
    WizardScratch scratch(kx::app::testing::BoardFile());
    const std::string history = scratch.path() + "/history.jsonl";
    const std::optional<std::string> saved = kx::platform::EnvironmentVariable("KXUPDATE_HISTORY");
    kx::platform::SetEnvironmentVariable("KXUPDATE_HISTORY", history);
    ModalScript update;
    update
        .Then(
            "ready update dialog",
            [](QWidget* w) {
              auto* window = qobject_cast<CNextDlgWindow*>(w);
              return window && window->logic().State() == kx::DialogState::kReady;
            },
            ClickButton("startButton"))
        .Answer(QString::fromStdString(kx::LoadString(107, kx::Language::kEnglish)),
                QMessageBox::Ok);
    update.Start();
    CUpdateApp::RunUpdateDialog(kx::Language::kEnglish);
    QVERIFY2(update.Finished(), qPrintable(update.Problem()));
    ModalScript again;
    again.Answer(QString::fromStdString(kx::LoadString(410, kx::Language::kEnglish)),
                 QMessageBox::Ok);
    again.Start();
    CUpdateApp::RunUpdateDialog(kx::Language::kEnglish);
    kx::platform::SetEnvironmentVariable("KXUPDATE_HISTORY", saved);
    QVERIFY2(again.Finished(), qPrintable(again.Problem()));

    const kx::HistoryContents contents = kx::ReadHistory(history);
    QVERIFY(contents.file);
    QVERIFY(contents.damaged.empty());
    QCOMPARE(contents.records.size(), size_t{2});
    QCOMPARE(contents.records[0].frontEnd, std::string("DERadori"));
    QCOMPARE(contents.records[0].board, std::string("KX58-0001"));
    QCOMPARE(contents.records[0].outcome, std::string("completed"));
    QCOMPARE(contents.records[1].outcome, std::string("not-needed"));
    QVERIFY(contents.records[0].packageSha256.has_value());
  }
};

KX_QTEST_MAIN(CUpdateAppTest)
#include "update_app_test.moc"
