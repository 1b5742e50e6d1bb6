// The versions a dialog read first: the board's versions before the run.
#include <gtest/gtest.h>

#include "camera/next_dlg.h"
#include "tests/fake_driver.h"
#include "tests/package_fixture.h"
#include "tests/recording_window.h"
#include "tests/scratch_dir.h"

namespace kx {
namespace {

using testing::PatternBytes;

class FirstVersionReadTest : public ::testing::Test {
 public:
  void SetUp() override {
    driver.slots = {"KX58-0001"};
    driver.versions = {{3, "V01.01.00"}, {5, "V01.01.00"}, {9, "V01.00.00"}};
  }

  std::unique_ptr<CNextDlg> Open(const std::string& firmVersion) {
    testing::WriteFileBytes("DERadori.kx",
                            testing::StoredPackage({{{"01_02_00", PatternBytes(40, 1)},
                                                     {"01_02_00", PatternBytes(30, 2)},
                                                     {firmVersion, PatternBytes(20, 3)},
                                                     {"01_01_00", PatternBytes(10, 4)}}},
                                                   3));
    NextDlgOptions options;
    options.language = Language::kEnglish;
    options.boardLock = BoardLockRule::InFolder(dir.path());
    auto dialog = std::make_unique<CNextDlg>(driver, window, options);
    dialog->OnInitDialog();
    return dialog;
  }

  testing::ScratchDir dir;
  testing::FakeDriver driver;
  testing::RecordingWindow window;
};

// A board that reports each write at once: the later reads see the new
// versions, the first ones stay.
TEST_F(FirstVersionReadTest, KeepsWhatTheBoardCarriedBeforeTheFirstWrite) {
  driver.deliver = [this](const std::vector<DriverEvent>& events) {
    driver.versions = {{3, "V01.02.00"}, {5, "V01.02.00"}, {9, "V01.01.00"}};
    for (const DriverEvent& event : events) driver.Send(event);
  };
  window.answers = {MessageAnswer::kYes, MessageAnswer::kYes};  // FPGA2 and boot now look older
  auto dialog = Open("01_02_00");
  ASSERT_EQ(dialog->State(), DialogState::kReady);
  dialog->OnStart();
  ASSERT_EQ(dialog->State(), DialogState::kCompleted);
  EXPECT_EQ(driver.written.size(), 4u);
  EXPECT_EQ(dialog->FirstVersionRead(CAM_VERSION_FPGA), "V01.01.00");
  EXPECT_EQ(dialog->FirstVersionRead(CAM_VERSION_FIRM_APPL), "V01.01.00");
  EXPECT_EQ(dialog->FirstVersionRead(CAM_VERSION_FIRM_BOOT), "V01.00.00");
}

// An update that is not needed never asks for the boot firmware's version.
TEST_F(FirstVersionReadTest, NoneForAKindNeverAskedFor) {
  auto dialog = Open("01_01_00");
  ASSERT_EQ(dialog->State(), DialogState::kNotNeeded);
  EXPECT_EQ(dialog->FirstVersionRead(CAM_VERSION_FPGA), "V01.01.00");
  EXPECT_EQ(dialog->FirstVersionRead(CAM_VERSION_FIRM_BOOT), std::nullopt);
}

}  // namespace
}  // namespace kx
