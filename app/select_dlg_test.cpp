// CSelectDlg on its own (order, preselection, OK and Esc) and as the update
// dialog opens it for a board file with several boards.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "app/next_dlg_window.h"
#include "app/select_dlg.h"
#include "app/testing/modal_script.h"
#include "app/testing/qt_test_main.h"
#include "app/testing/wizard_scratch.h"
#include "camera/driver_library.h"
#include "res/string_table.h"

using kx::app::CNextDlgWindow;
using kx::app::CSelectDlg;
using kx::app::testing::BoardFile;
using kx::app::testing::ClickButton;
using kx::app::testing::ExecutableCaption;
using kx::app::testing::ModalScript;
using kx::app::testing::PressEscape;
using kx::app::testing::WidgetIs;
using kx::app::testing::WidgetOfType;
using kx::app::testing::WizardScratch;

namespace {

// Gives the combo's entries in the order shown, so comparing them with a QStringList checks both
// which ids are listed and how they are sorted.
QStringList Entries(const QWidget* dialog) {
  const auto* combo = dialog->findChild<QComboBox*>("board1013");
  QStringList entries;
  for (int i = 0; i < combo->count(); ++i) entries << combo->itemText(i);
  return entries;
}

// Loads a string table entry as a QString, so expected texts follow whichever language the case
// uses.
QString Text(int id, kx::Language language = kx::Language::kEnglish) {
  return QString::fromStdString(kx::LoadString(id, language));
}

}  // namespace

// Lets a std::vector<std::string> be a data column: QTest::addColumn and QFETCH need the type
// known to Qt's meta-type system.
Q_DECLARE_METATYPE(std::vector<std::string>)

class CSelectDlgTest : public QObject {
  Q_OBJECT

 private slots:
  // The list is sorted whatever the order given, the first entry is
  // preselected, and the list is disabled with fewer than two ids; OK
  // without touching it chooses the first.
  void listAndPreselection_data() {
    QTest::addColumn<std::vector<std::string>>("ids");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("enabled");
    // The ids arrive in descending order and are expected back ascending, e.g. 0002, 0001 shown as
    // 0001, 0002.
    QTest::newRow("B, A") << std::vector<std::string>{"KX58-0002", "KX58-0001"}
                          << QStringList{"KX58-0001", "KX58-0002"} << true;
    QTest::newRow("three, mixed") << std::vector<std::string>{"KX58-0003", "KX58-0001", "KX58-0002"}
                                  << QStringList{"KX58-0001", "KX58-0002", "KX58-0003"} << true;
    // With a single id the entry is still preselected, but the list is disabled because there is
    // nothing to choose.
    QTest::newRow("one") << std::vector<std::string>{"KX58-0007"} << QStringList{"KX58-0007"}
                         << false;
  }
  void listAndPreselection() {
    QFETCH(std::vector<std::string>, ids);
    QFETCH(QStringList, shown);
    QFETCH(bool, enabled);
    CSelectDlg dialog(ids, kx::Language::kEnglish);
    const auto* combo = dialog.findChild<QComboBox*>("board1013");
    QCOMPARE(Entries(&dialog), shown);
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(combo->isEnabled(), enabled);
    // Before the dialog is accepted no board is chosen yet, so the selection reads empty.
    QVERIFY(dialog.GetSelectedBoard().empty());

    ModalScript script;
    // OK is clicked without touching the list, so the chosen board must be index 0, the first
    // sorted entry.
    script.Then("board selection", WidgetIs(&dialog), ClickButton("okButton"));
    script.Start();
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY2(script.Finished(), qPrintable(script.Problem()));
    QCOMPARE(QString::fromStdString(dialog.GetSelectedBoard()), shown.front());
  }

  void captionAndPrompt_data() {
    QTest::addColumn<kx::Language>("language");
    QTest::newRow("English") << kx::Language::kEnglish;
    QTest::newRow("Japanese") << kx::Language::kJapanese;
  }
  void captionAndPrompt() {
    QFETCH(kx::Language, language);
    CSelectDlg dialog({"KX58-0001", "KX58-0002"}, language);
    // The caption and the prompt label come from string entries 601 and 206 in the requested
    // language, checked for both languages.
    QCOMPARE(dialog.windowTitle(), Text(601, language));
    QCOMPARE(dialog.findChild<QLabel*>("text1012")->text(), Text(206, language));
  }

  void escapeCancels() {
    CSelectDlg dialog({"KX58-0002", "KX58-0001"}, kx::Language::kEnglish);
    ModalScript script;
    // Esc rejects the dialog, and the selection stays empty, just as before it was shown.
    script.Then("board selection", WidgetIs(&dialog), PressEscape());
    script.Start();
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    QVERIFY2(script.Finished(), qPrintable(script.Problem()));
    QVERIFY(dialog.GetSelectedBoard().empty());
  }

  // The update dialog on a board file with boards of two models: the list
  // holds the KX58 ones, sorted; the chosen one is the board created.
  void updateDialogOpensTheChosenBoard() {
    // Three KX58 boards, out of order, plus one ZX10 board; only the three KX58 ids should reach
    // the selection list.
    WizardScratch scratch(
        BoardFile("Board1=KX58-0003\nBoard2=ZX10-0001\nBoard3=KX58-0001\nBoard4=KX58-0002\n"));
    std::string error;
    auto driver = kx::DriverLibrary::Open(kx::DriverLibraryFromEnvironment(), &error);
    QVERIFY2(driver, error.c_str());
    kx::NextDlgOptions options;
    options.language = kx::Language::kEnglish;
    auto window = std::make_unique<CNextDlgWindow>(*driver, options);
    QStringList listed;
    ModalScript script;
    script
        .Then("board selection", WidgetOfType<CSelectDlg>(),
              [&](QWidget* w) {
                listed = Entries(w);
                // Index 1 of the sorted list is KX58-0002; the board file's record of the created
                // board must then name that id.
                w->findChild<QComboBox*>("board1013")->setCurrentIndex(1);
                ClickButton("okButton")(w);
              })
        .Then(
            "ready update dialog",
            [&](QWidget* w) {
              return w == window.get() &&
                     window->findChild<QPushButton*>("startButton")->isEnabled();
            },
            PressEscape());
    script.Start();

    QCOMPARE(window->RunModal(), int(QDialog::Rejected));
    QVERIFY2(script.Finished(), qPrintable(script.Problem()));
    QCOMPARE(listed, (QStringList{"KX58-0001", "KX58-0002", "KX58-0003"}));
    QCOMPARE(scratch.BoardValue("Record", "CreatedBoard"), std::string("KX58-0002"));
    QVERIFY(script.boxes().empty());
    // Ends the window, whose logic deletes the camera, while the driver it calls through is still
    // alive.
    window.reset();
  }

  // Esc on the selection: the 01 box (critical), no camera is created, and
  // Cancel is the way out.
  void escapeOnSelectionGivesError01() {
    WizardScratch scratch(BoardFile("Board1=KX58-0002\nBoard2=KX58-0001\n"));
    std::string error;
    auto driver = kx::DriverLibrary::Open(kx::DriverLibraryFromEnvironment(), &error);
    QVERIFY2(driver, error.c_str());
    kx::NextDlgOptions options;
    options.language = kx::Language::kJapanese;
    auto window = std::make_unique<CNextDlgWindow>(*driver, options);
    ModalScript script;
    // Escaping the selection should give exactly one critical box (401, Japanese here) and leave
    // the window up, with Cancel as the only way out.
    script.Then("board selection", WidgetOfType<CSelectDlg>(), PressEscape())
        .Answer(Text(401, kx::Language::kJapanese), QMessageBox::Ok)
        .Then("stopped update dialog", WidgetIs(window.get()), ClickButton("cancelButton"));
    script.Start();

    QCOMPARE(window->RunModal(), int(QDialog::Rejected));
    QVERIFY2(script.Finished(), qPrintable(script.Problem()));
    QCOMPARE(script.boxes().size(), size_t{1});
    QCOMPARE(script.boxes()[0].icon, QMessageBox::Critical);
    QCOMPARE(script.boxes()[0].title, ExecutableCaption());
    // Error code 1 is the selection's cancellation; the empty CreatedBoard record shows that no
    // camera was made.
    QCOMPARE(window->logic().ErrorCode(), 1);
    QCOMPARE(scratch.BoardValue("Record", "CreatedBoard"), std::string());
    window.reset();
  }
};

KX_QTEST_MAIN(CSelectDlgTest)
#include "select_dlg_test.moc"
