// DERadori.exe as a user meets it: started as its own process in a folder
// of update files, on the simulated board (Tessera.dll, named by
// KXUPDATE_DRIVER, its board file by KXSIM_BOARD), and driven by window
// messages from this process: each ending of the wizard, the questions,
// the board choice, and the single-instance rule. The exit code is 0 every
// time.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "platform/environment.h"
#include "platform/private_profile.h"
#include "platform/win32/utf16.h"
#include "res/string_table.h"
#include "res/user_language.h"
#include "tests/package_fixture.h"
#include "tests/scratch_dir.h"
#include "tests/srecord_fixture.h"
#include "win32app/resource.h"
#include "win32app/testing/dialog_robot.h"
#include "win32app/testing/wizard_process.h"

namespace kx::win32app {
namespace {

namespace fs = std::filesystem;
using testing::Click;
using testing::ControlEnabled;
using testing::ControlText;
using testing::DialogRobot;
using testing::WaitFor;
using testing::WizardProcess;

std::string Text(int id, Language language = Language::kEnglish) {
  return LoadString(id, language);
}

std::string InitLog(Language language = Language::kEnglish) {
  std::string log;
  for (const int id : {502, 501, 503, 501, 504, 501}) log += Text(id, language);
  return log;
}

// The board file: one board unless told otherwise, fast events.
std::string BoardFile(const std::string& boards = "Board1=KX58-0001\n",
                      const std::string& extra = "") {
  return "[Driver]\nDelayMs=1\nStepPercent=25\n\n[Boards]\n" + boards + "\n" + extra;
}

// A working folder with copies of the sample component files and a board
// file; the wizard is started in it.
class WizardTest : public ::testing::Test {
 public:
  void SetUp() override { ResetFolder(); }

  // The folder as a user would have it: the sample component files only.
  void ResetFolder() {
    for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
    for (const auto& entry :
         fs::directory_iterator(fs::path(kx::testing::SourceDir()) / "samples")) {
      if (entry.path().filename().string().rfind("KX", 0) == 0) {
        fs::copy_file(entry.path(), fs::path(dir.path()) / entry.path().filename());
      }
    }
  }

  void RemoveComponentFiles() {
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      if (entry.path().filename().string().rfind("KX", 0) == 0) fs::remove(entry.path());
    }
  }

  // Starts the wizard; `board` is the board file's text, `language` the
  // one KX_LANG forces (none: the system picks).
  std::unique_ptr<WizardProcess> Start(const std::string& board,
                                       std::optional<Language> language = Language::kEnglish,
                                       const std::string& program = DERADORI_EXE,
                                       const std::string& arguments = "") {
    WizardProcess::Variables variables;
    kx::testing::WriteFileText("board.ini", board);
    variables.push_back(
        {"KXUPDATE_DRIVER", platform::Utf16ToUtf8(testing::WindowsPath(TESSERA_DLL))});
    variables.push_back(
        {"KXSIM_BOARD", platform::Utf16ToUtf8(testing::WindowsPath(dir.path() + "/board.ini"))});
    if (language) variables.push_back({"KX_LANG", *language == Language::kJapanese ? "ja" : "en"});
    auto process = std::make_unique<WizardProcess>(program, dir.path(), variables, arguments);
    EXPECT_TRUE(process->Started()) << program;
    return process;
  }

  std::string Board(const std::string& section, const std::string& key) {
    return platform::GetPrivateProfileString(section, key, "", dir.path() + "/board.ini");
  }

  // Next on the start page; the update dialog.
  static HWND Next(DialogRobot& robot) {
    const HWND page = robot.WaitForCaption(L"KX-Update Step1");
    if (page == nullptr) return nullptr;
    Click(page, IDOK);
    return robot.WaitForCaption(L"KX-Update Step2");
  }

  // The next box: its text and caption as the wizard shows them, answered.
  static void Expect(DialogRobot& robot, int message, int answer,
                     Language language = Language::kEnglish) {
    const auto box = robot.WaitForMessageBox();
    ASSERT_TRUE(box) << "message " << message << " did not come";
    EXPECT_EQ(box->text, Text(message, language));
    EXPECT_EQ(box->caption, "DERadori");
    robot.Answer(*box, answer);
  }

  static void ExpectExitZero(WizardProcess& process) {
    const std::optional<DWORD> code = process.WaitForExit();
    ASSERT_TRUE(code) << "the wizard did not end";
    EXPECT_EQ(*code, 0u);
  }

  kx::testing::ScratchDir dir;
};

// Next, Start, every component written, message 107, and the process ends
// with 0; in both languages. The board now runs the samples' versions.
TEST_F(WizardTest, CompleteUpdate) {
  for (const Language language : {Language::kEnglish, Language::kJapanese}) {
    SCOPED_TRACE(language == Language::kEnglish ? "English" : "Japanese");
    const auto wizard = Start(BoardFile(), language);
    DialogRobot robot(wizard->id());
    const HWND dialog = Next(robot);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitFor([&] { return ControlEnabled(dialog, IDOK); }));
    EXPECT_EQ(ControlText(dialog, IDC_NEXT_LOG), InitLog(language));
    EXPECT_EQ(ControlText(dialog, IDC_NEXT_STATUS), Text(204, language));
    Click(dialog, IDOK);
    Expect(robot, 107, IDOK, language);
    ExpectExitZero(*wizard);
    EXPECT_EQ(Board("Written KX58-0001", "Order"), "FPGA1,FPGA2,Firm(Appl),Firm(Boot)");
    EXPECT_EQ(Board("Board KX58-0001", "Version5"), "V01.02.00");
    EXPECT_EQ(platform::GetPrivateProfileString("NumOfRetryPackets", "Firm(Boot)", "x",
                                                dir.path() + "/DERadori.ini"),
              "0");
    // A second run finds the board up to date: message 410, nothing written.
    const auto again = Start(kx::testing::ReadFileText("board.ini"), language);
    DialogRobot second(again->id());
    ASSERT_NE(Next(second), nullptr);
    Expect(second, 410, IDOK, language);
    ExpectExitZero(*again);
    EXPECT_EQ(Board("Written KX58-0001", "Order"), "FPGA1,FPGA2,Firm(Appl),Firm(Boot)");
    ResetFolder();
  }
}

// With no language forced, the wizard reads the table of the user's
// interface language as the system picks it; Wine takes that language from
// the locale of the Wine process. CTest runs this case once more under each
// locale and says in KX_TEST_USER_LANGUAGE which language the user then has
// (a program started from here gets this process's locale).
TEST_F(WizardTest, TheUsersLanguagePicksTheTable) {
  const std::optional<std::string> expected =
      platform::EnvironmentVariable("KX_TEST_USER_LANGUAGE");
  if (!expected) GTEST_SKIP() << "run by CTest under a chosen locale only";
  const std::optional<Language> language = ParseLanguage(*expected);
  ASSERT_TRUE(language) << *expected;
  const auto wizard = Start(BoardFile(), std::nullopt);
  DialogRobot robot(wizard->id());
  const HWND page = robot.WaitForCaption(L"KX-Update Step1");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(ControlText(page, IDC_START_INTRO), Text(102, *language));
  EXPECT_EQ(ControlText(page, IDOK), Text(301, *language));
  Click(page, IDOK);
  const HWND dialog = robot.WaitForCaption(L"KX-Update Step2");
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(WaitFor([&] { return ControlEnabled(dialog, IDOK); }));
  EXPECT_EQ(ControlText(dialog, IDC_NEXT_STATUS), Text(204, *language));
  Click(dialog, IDCANCEL);
  ExpectExitZero(*wizard);
}

// Each ending of the initialisation that stops the update: its message,
// Start disabled, Cancel ends the wizard with 0.
TEST_F(WizardTest, InitialisationEndings) {
  struct Case {
    const char* what;
    std::string board;
    std::function<void()> arrange;
    int message;
    std::string logEnd;
  };
  const Case cases[] = {
      {"no board", BoardFile(""), [] {}, 401, Text(508) + "\r\n(kCAM_NO_ERROR)"},
      {"no update files", BoardFile(), [&] { RemoveComponentFiles(); }, 403, Text(503) + Text(508)},
      {"FPGA file holding S-records", BoardFile(),
       [&] {
         RemoveComponentFiles();
         kx::testing::WriteFileText("KXFPGA1v02_00_00.rbf", kx::testing::SRecordText({1}));
       },
       408, Text(503) + Text(508)},
      {"package with a wrong checksum", BoardFile(),
       [&] {
         RemoveComponentFiles();
         using kx::testing::PatternBytes;
         auto plain = kx::testing::PlainPackage(
             kx::testing::StoredPackage({{{"01_02_00", PatternBytes(40, 1)},
                                          {"01_02_00", PatternBytes(30, 2)},
                                          {"01_02_00", PatternBytes(20, 3)},
                                          {"01_01_00", PatternBytes(10, 4)}}},
                                        3));
         plain[260] ^= 0x40;
         kx::testing::WriteFileBytes("DERadori.kx", kx::testing::StorePlain(plain, 3));
       },
       404, Text(504) + Text(508)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    const auto wizard = Start(c.board);
    DialogRobot robot(wizard->id());
    const HWND dialog = Next(robot);
    ASSERT_NE(dialog, nullptr);
    Expect(robot, c.message, IDOK);
    EXPECT_TRUE(ControlText(dialog, IDC_NEXT_LOG).ends_with(c.logEnd))
        << ControlText(dialog, IDC_NEXT_LOG);
    EXPECT_FALSE(ControlEnabled(dialog, IDOK));
    Click(dialog, IDCANCEL);
    ExpectExitZero(*wizard);
    ResetFolder();
  }
}

// The driver refuses the application firmware: error 06, the failure line
// with the driver error's name, status 207; Cancel ends the wizard with 0.
TEST_F(WizardTest, DriverFailureEndsWithErrorSix) {
  const auto wizard = Start(BoardFile("Board1=KX58-0001\n", "[Fault Firm(Appl)]\nRefuse=1\n"));
  DialogRobot robot(wizard->id());
  const HWND dialog = Next(robot);
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(WaitFor([&] { return ControlEnabled(dialog, IDOK); }));
  Click(dialog, IDOK);
  Expect(robot, 406, IDOK);
  ASSERT_TRUE(WaitFor([&] { return ControlEnabled(dialog, IDCANCEL); }));
  EXPECT_TRUE(
      ControlText(dialog, IDC_NEXT_LOG).ends_with(Text(507) + Text(508) + "\r\n(kCAM_NO_ERROR)"))
      << ControlText(dialog, IDC_NEXT_LOG);
  EXPECT_EQ(ControlText(dialog, IDC_NEXT_STATUS), Text(207));
  EXPECT_FALSE(ControlEnabled(dialog, IDOK));
  Click(dialog, IDCANCEL);
  ExpectExitZero(*wizard);
  EXPECT_EQ(Board("Written KX58-0001", "Order"), "FPGA1,FPGA2");
}

// The board's FPGA is newer than the package's: the question, with No (the
// run ends cancelled, nothing written) and with Yes (all written).
TEST_F(WizardTest, OlderVersionQuestionWithNoAndYes) {
  const std::string board = BoardFile(
      "Board1=KX58-0001\n", "[Board KX58-0001]\nVersion3=V01.03.00\nVersion5=V01.01.00\n");
  {
    const auto wizard = Start(board);
    DialogRobot robot(wizard->id());
    const HWND dialog = Next(robot);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitFor([&] { return ControlEnabled(dialog, IDOK); }));
    Click(dialog, IDOK);
    Expect(robot, 405, IDNO);
    ASSERT_TRUE(WaitFor([&] { return ControlEnabled(dialog, IDCANCEL); }));
    EXPECT_TRUE(ControlText(dialog, IDC_NEXT_LOG).ends_with(Text(505) + Text(509)));
    EXPECT_EQ(ControlText(dialog, IDC_NEXT_STATUS), Text(207));
    Click(dialog, IDCANCEL);
    ExpectExitZero(*wizard);
    EXPECT_EQ(Board("Written KX58-0001", "Order"), "");
  }
  {
    const auto wizard = Start(board);
    DialogRobot robot(wizard->id());
    const HWND dialog = Next(robot);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitFor([&] { return ControlEnabled(dialog, IDOK); }));
    Click(dialog, IDOK);
    Expect(robot, 405, IDYES);  // FPGA1
    Expect(robot, 405, IDYES);  // FPGA2
    Expect(robot, 107, IDOK);
    ExpectExitZero(*wizard);
    EXPECT_EQ(Board("Written KX58-0001", "Order"), "FPGA1,FPGA2,Firm(Appl),Firm(Boot)");
  }
}

// Two boards: the choice lists them sorted, the chosen one is updated and
// named under the log; closing the choice is reported as error 01.
TEST_F(WizardTest, BoardChoiceWithTwoBoards) {
  const std::string boards = BoardFile("Board1=KX58-0002\nBoard2=KX58-0001\n");
  {
    const auto wizard = Start(boards);
    DialogRobot robot(wizard->id());
    const HWND page = robot.WaitForCaption(L"KX-Update Step1");
    ASSERT_NE(page, nullptr);
    Click(page, IDOK);
    const HWND select = robot.WaitForCaption(platform::Utf8ToUtf16(Text(601)));
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(ControlText(select, IDC_SELECT_PROMPT), Text(206));
    wchar_t first[64] = {};
    SendDlgItemMessageW(select, IDC_SELECT_BOARDS, CB_GETLBTEXT, 0,
                        reinterpret_cast<LPARAM>(first));
    EXPECT_EQ(platform::Utf16ToUtf8(first), "KX58-0001");
    SendDlgItemMessageW(select, IDC_SELECT_BOARDS, CB_SETCURSEL, 1, 0);
    Click(select, IDOK);
    const HWND dialog = robot.WaitForCaption(L"KX-Update Step2");
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(WaitFor([&] { return ControlEnabled(dialog, IDOK); }));
    EXPECT_EQ(ControlText(dialog, IDC_NEXT_BOARD), "Board: KX58-0002");
    Click(dialog, IDOK);
    Expect(robot, 107, IDOK);
    ExpectExitZero(*wizard);
    EXPECT_EQ(Board("Record", "CreatedBoard"), "KX58-0002");
    EXPECT_EQ(Board("Written KX58-0002", "Order"), "FPGA1,FPGA2,Firm(Appl),Firm(Boot)");
    EXPECT_EQ(Board("Written KX58-0001", "Order"), "");
  }
  {
    const auto wizard = Start(boards);
    DialogRobot robot(wizard->id());
    const HWND page = robot.WaitForCaption(L"KX-Update Step1");
    ASSERT_NE(page, nullptr);
    Click(page, IDOK);
    const HWND select = robot.WaitForCaption(platform::Utf8ToUtf16(Text(601)));
    ASSERT_NE(select, nullptr);
    PostMessageW(select, WM_CLOSE, 0, 0);
    Expect(robot, 401, IDOK);
    const HWND dialog = robot.WaitForCaption(L"KX-Update Step2");
    ASSERT_NE(dialog, nullptr);
    Click(dialog, IDCANCEL);
    ExpectExitZero(*wizard);
  }
}

std::vector<HWND> WindowsTitled(const std::wstring& title) {
  std::vector<HWND> found;
  for (HWND window = FindWindowW(nullptr, title.c_str()); window != nullptr;
       window = FindWindowExW(nullptr, window, nullptr, title.c_str())) {
    if (IsWindowVisible(window)) found.push_back(window);
  }
  return found;
}

// While one wizard runs, a second start of the same program ends at once
// with 0 and shows nothing; a copy under another name is a program of its
// own. The command line changes nothing.
TEST_F(WizardTest, SecondInstanceEndsAtOnce) {
  const auto first = Start(BoardFile(), Language::kEnglish, DERADORI_EXE, "--help /x");
  DialogRobot robot(first->id());
  const HWND page = robot.WaitForCaption(L"KX-Update Step1");
  ASSERT_NE(page, nullptr);

  const auto second = Start(BoardFile());
  ExpectExitZero(*second);
  EXPECT_EQ(WindowsTitled(L"KX-Update Step1"), std::vector<HWND>{page});

  const std::string copy = dir.path() + "/DERadori2.exe";
  fs::copy_file(DERADORI_EXE, copy);
  const auto other = Start(BoardFile(), Language::kEnglish, copy);
  DialogRobot otherRobot(other->id());
  const HWND otherPage = otherRobot.WaitForCaption(L"KX-Update Step1");
  EXPECT_NE(otherPage, nullptr);
  EXPECT_EQ(WindowsTitled(L"KX-Update Step1").size(), 2u);
  if (otherPage != nullptr) Click(otherPage, IDCANCEL);
  ExpectExitZero(*other);
  Click(page, IDCANCEL);
  ExpectExitZero(*first);
}

// A second start brings a window titled "DERadori Step1" to the front.
TEST_F(WizardTest, SecondInstanceBringsTheStep1WindowForward) {
  const auto first = Start(BoardFile());
  DialogRobot robot(first->id());
  const HWND page = robot.WaitForCaption(L"KX-Update Step1");
  ASSERT_NE(page, nullptr);
  const HWND target = CreateWindowExW(0, L"STATIC", L"DERadori Step1", WS_POPUP | WS_VISIBLE, 0, 0,
                                      80, 30, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  SetForegroundWindow(page);
  const auto second = Start(BoardFile());
  ExpectExitZero(*second);
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  EXPECT_EQ(GetForegroundWindow(), target);
  DestroyWindow(target);
  Click(page, IDCANCEL);
  ExpectExitZero(*first);
}

}  // namespace
}  // namespace kx::win32app
