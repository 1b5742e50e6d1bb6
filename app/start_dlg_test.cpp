// CStartDlg with the real update dialog behind Next (CUpdateApp's, on the
// simulated board), and the About box it opens.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/about_dlg.h"
#include "app/next_dlg_window.h"
#include "app/start_dlg.h"
#include "app/testing/modal_script.h"
#include "app/testing/qt_test_main.h"
#include "app/testing/wizard_scratch.h"
#include "app/update_app.h"
#include "res/string_table.h"

using kx::Language;
using kx::app::CAboutDlg;
using kx::app::CNextDlgWindow;
using kx::app::CStartDlg;
using kx::app::CUpdateApp;
using kx::app::testing::BoardFile;
using kx::app::testing::ClickButton;
using kx::app::testing::ModalScript;
using kx::app::testing::PressEscape;
using kx::app::testing::WidgetIs;
using kx::app::testing::WidgetOfType;
using kx::app::testing::WizardScratch;

namespace {

// Loads entry `id` of the string table in `language`, so each expected text comes from the same
// table the dialog reads.
QString Text(int id, Language language) {
  return QString::fromStdString(kx::LoadString(id, language));
}

// Reads the text of the child label with this object name; the name must exist under `w`.
QString Label(const QWidget* w, const char* name) { return w->findChild<QLabel*>(name)->text(); }
QString Button(const QWidget* w, const char* name) {
  return w->findChild<QPushButton*>(name)->text();
}

// The update dialog on top; `ready`: with Start enabled.
ModalScript::Match UpdateDialog(bool ready) {
  // With `ready` false any CNextDlgWindow on top matches; with `ready` true its startButton must
  // also be enabled, so the step keeps waiting until the window can start.
  return [ready](QWidget* w) {
    auto* window = qobject_cast<CNextDlgWindow*>(w);
    return window != nullptr &&
           (!ready || window->findChild<QPushButton*>("startButton")->isEnabled());
  };
}

// The four ways the update dialog can end in the Next test, each chosen by one data row.
enum class Ending { kCompleted, kNotNeeded, kFailed, kCancelled };

}  // namespace

class CStartDlgTest : public QObject {
  Q_OBJECT

 private slots:
  // Shared rows: every test that reuses this runs once in English and once in Japanese.
  void languages_data() {
    QTest::addColumn<Language>("language");
    QTest::newRow("English") << Language::kEnglish;
    QTest::newRow("Japanese") << Language::kJapanese;
  }

  // The texts follow the language; the caption stays "KX-Update Step1".
  void textsAndCaption_data() { languages_data(); }
  void textsAndCaption() {
    QFETCH(Language, language);
    // The second argument is the action for Next, which these tests never press.
    CStartDlg dialog(language, nullptr);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("KX-Update Step1"));
    QCOMPARE(Label(&dialog, "text1001"), Text(102, language));
    QCOMPARE(Label(&dialog, "text1004"), Text(103, language));
    QCOMPARE(Label(&dialog, "text1005"), Text(104, language));
    QCOMPARE(Label(&dialog, "text1006"), Text(105, language));
    QCOMPARE(Label(&dialog, "text1007"), Text(106, language));
    QCOMPARE(Button(&dialog, "nextButton"), Text(301, language));
    QCOMPARE(Button(&dialog, "cancelButton"), Text(302, language));
    QCOMPARE(Button(&dialog, "aboutButton"), Text(101, language));
  }

  // The About command opens the About box, in Japanese in every language;
  // Esc closes it and the start dialog stays.
  void aboutBoxStaysJapanese_data() { languages_data(); }
  void aboutBoxStaysJapanese() {
    QFETCH(Language, language);
    CStartDlg dialog(language, nullptr);
    QString caption, version;
    // Steps match in order: press About, read the box and close it with Esc, then press Cancel
    // once the start dialog is back on top.
    ModalScript script;
    script.Then("start dialog", WidgetIs(&dialog), ClickButton("aboutButton"))
        .Then("About box", WidgetOfType<CAboutDlg>(),
              [&](QWidget* w) {
                caption = w->windowTitle();
                version = Label(w, "version");
                PressEscape()(w);
              })
        .Then("start dialog again", WidgetIs(&dialog), ClickButton("cancelButton"));
    script.Start();
    // `exec` runs the start dialog's modal loop while the script's timer drives it from inside
    // that loop.
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY2(script.Finished(), qPrintable(script.Problem()));
    QCOMPARE(caption, QStringLiteral("バージョン情報 DERadori"));
    QCOMPARE(version, QStringLiteral("DERadori Version 1.0"));
  }

  // Cancel ends the start dialog: no update dialog, no call to the board
  // (it would have made its board file and recorded the board it created).
  void cancelTouchesNoBoard() {
    // No board file is written, so the board would make its default one on its first call; the
    // file's absence afterwards shows the board was never called.
    WizardScratch scratch;
    bool updateDialogRan = false;
    CStartDlg dialog(Language::kEnglish, [&] {
      updateDialogRan = true;
      CUpdateApp::RunUpdateDialog(Language::kEnglish);
    });
    ModalScript script;
    script.Then("start dialog", WidgetIs(&dialog), ClickButton("cancelButton"));
    script.Start();
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY2(script.Finished(), qPrintable(script.Problem()));
    QVERIFY(!updateDialogRan);
    QVERIFY(!scratch.BoardFileExists());
    // No message box came up at any point in the run.
    QVERIFY(script.boxes().empty());
  }

  // Next hides the start dialog and runs the update dialog; whatever that
  // dialog's ending, the start dialog then ends with OK.
  void nextEndsWithOkAfterAnyEnding_data() {
    // `extra` is appended to the board file: the "not needed" row adds a board version section and
    // the "failed" row a fault section, which steer the update dialog to those endings.
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<QString>("extra");
    QTest::newRow("completed") << Ending::kCompleted << QString();
    QTest::newRow("not needed") << Ending::kNotNeeded
                                << "[Board KX58-0001]\nVersion3=V01.02.00\nVersion5=V01.02.00\n";
    QTest::newRow("failed") << Ending::kFailed << "[Fault Firm(Appl)]\nRefuse=1\n";
    QTest::newRow("cancelled") << Ending::kCancelled << QString();
  }
  void nextEndsWithOkAfterAnyEnding() {
    QFETCH(Ending, ending);
    QFETCH(QString, extra);
    // One board, KX58-0001, with the row's extra sections after it.
    WizardScratch scratch(BoardFile("Board1=KX58-0001\n", extra.toStdString()));
    const Language en = Language::kEnglish;
    CStartDlg dialog(en, [] { CUpdateApp::RunUpdateDialog(Language::kEnglish); });
    // Stays true only while every check finds the start dialog hidden; one sighting of it visible
    // makes the result false for good.
    bool startHidden = true;
    auto noteHidden = [&] { startHidden = startHidden && !dialog.isVisible(); };
    ModalScript script;
    script.Then("start dialog", WidgetIs(&dialog), ClickButton("nextButton"));
    // Completed: Start, then OK on message 107. Not needed: only OK on message 410, with Start
    // never pressed. Failed: Start, OK on message 406, then Cancel once Start is disabled again.
    // Cancelled: Cancel on the ready window.
    switch (ending) {
      case Ending::kCompleted:
        script.Then("ready update dialog", UpdateDialog(true), ClickButton("startButton"))
            .Answer(Text(107, en), QMessageBox::Ok);
        break;
      case Ending::kNotNeeded:
        script.Answer(Text(410, en), QMessageBox::Ok);
        break;
      case Ending::kFailed:
        script.Then("ready update dialog", UpdateDialog(true), ClickButton("startButton"))
            .Answer(Text(406, en), QMessageBox::Ok)
            .Then("failed update dialog", UpdateDialog(false), ClickButton("cancelButton"));
        break;
      case Ending::kCancelled:
        script.Then("ready update dialog", UpdateDialog(true), [&](QWidget* w) {
          noteHidden();
          ClickButton("cancelButton")(w);
        });
        break;
    }
    // Every 10 ms, whenever a visible update window is a top-level widget, checks that the start
    // dialog is hidden; `&dialog` as context ties the connection to the dialog's life.
    QTimer watch;
    connect(&watch, &QTimer::timeout, &dialog, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<CNextDlgWindow*>(w) && w->isVisible()) noteHidden();
      }
    });
    watch.start(10);
    script.Start();

    // Accepted in every row, whatever the update dialog's ending.
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY2(script.Finished(), qPrintable(script.Problem()));
    QVERIFY(startHidden);
    // Every row reached the board, which records the board it created.
    QCOMPARE(scratch.BoardValue("Record", "CreatedBoard"), std::string("KX58-0001"));
    const std::string written = scratch.BoardValue("Written KX58-0001", "Order");
    // The components written in order: all four when completed, only the two FPGAs before the
    // fault, none otherwise.
    QCOMPARE(written, std::string(ending == Ending::kCompleted ? "FPGA1,FPGA2,Firm(Appl),Firm(Boot)"
                                  : ending == Ending::kFailed  ? "FPGA1,FPGA2"
                                                               : ""));
  }
};

KX_QTEST_MAIN(CStartDlgTest)
#include "start_dlg_test.moc"
