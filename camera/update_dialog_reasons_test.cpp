// The update dialog's failures at the update data: the log and the message
// stay the string table's, the error code is the one the flow gives, and
// FailureReason() names the step, the file and the one cause.
#include <cstdio>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "camera/next_dlg.h"
#include "camera/update_dialog_ending_for_tests.h"
#include "tests/fake_driver.h"
#include "tests/package_fixture.h"
#include "tests/recording_window.h"
#include "tests/scratch_dir.h"
#include "tests/srecord_fixture.h"
#include "updatedata/package_format.h"

namespace kx {
namespace {

using testing::Ending;
using testing::FakeDriver;
using testing::FixturePackage;
using testing::Package;
using testing::PatternBytes;
using testing::RecordingWindow;
using testing::RunDialog;
using testing::SRecordText;
using testing::StoredPackage;
using testing::WriteFileBytes;
using testing::WriteFileText;

// Logs are compared exactly, spelling included. kCheckFailed ends the cases that fail while
// finding, kind-checking or rebuilding. kOpenFailed ends those that fail at load or checksum.
const std::string kCheckFailed = "Initializing.....Completed\r\nChecking the file.....Failuer.";
const std::string kOpenFailed =
    "Initializing.....Completed\r\nChecking the file.....Completed\r\nOpens the file.....Failuer.";
const std::string kMessage403 = "Update file does not open.\n Exits update.\n(Error Code:03)";
const std::string kMessage404 = "Update file is wrong. Exits update.\n(Error Code:04)";
const std::string kMessage408 =
    "The file name of load module file is not corresponding to the kind of file.\nPlease confirm "
    "the file name and the kind of file.\n(Error Code:08)";

// One failure scenario: `arrange` writes its files into the scratch folder, and the other fields
// are the Ending it must produce.
struct Case {
  const char* what;
  std::function<void()> arrange;
  int errorCode;
  std::string log;
  std::string message;
  DataFailureStep step;
  std::string file;
  std::string reason;  // the whole text; "" for none
};

// Each mismatch is tagged with the case's `what`. `messages` must hold exactly one text, the
// case's message.
void Expect(const Case& c, const Ending& ending) {
  EXPECT_EQ(ending.errorCode, c.errorCode) << c.what;
  EXPECT_EQ(ending.log, c.log) << c.what;
  EXPECT_EQ(ending.messages, std::vector<std::string>{c.message}) << c.what;
  EXPECT_EQ(ending.step, c.step) << c.what;
  EXPECT_EQ(ending.file, c.file) << c.what;
  EXPECT_EQ(ending.reason, c.reason) << c.what;
}

TEST(UpdateDialogReasonTest, EachDataFailureNamesItsCause) {
  // Package() images total 40 + 30 + 20 + 10 = 100 bytes after a 256-byte header. The pushed byte
  // makes the file 357 bytes against the header's 356.
  auto appended = StoredPackage(Package(), 3);  // 256 + 100 bytes
  appended.push_back(0);
  // 6 + 30 = 36 characters, over the 31 the package allows.
  const std::string longVersion = "2_0_0_" + std::string(30, '0');
  const Case cases[] = {
      {"FPGA file holding S-records", [] { WriteFileText("KXFPGA1v2_0_0.rbf", SRecordText({1})); },
       8, kCheckFailed, kMessage408, DataFailureStep::kKindCheck, "KXFPGA1v2_0_0.rbf",
       "KXFPGA1v2_0_0.rbf: S-record text, not FPGA data"},
      {"firmware file of raw bytes", [] { WriteFileText("KXFirmv2_0_0.s", "raw"); }, 8,
       kCheckFailed, kMessage408, DataFailureStep::kKindCheck, "KXFirmv2_0_0.s",
       "KXFirmv2_0_0.s: not firmware: line 1: not an S-record: does not begin with 'S'"},
      {"version text too long for the package",
       [&] { WriteFileBytes("KXFPGA1v" + longVersion + ".rbf", {1}); }, 3, kCheckFailed,
       kMessage403, DataFailureStep::kRebuild, "KXFPGA1v" + longVersion + ".rbf",
       "KXFPGA1v" + longVersion + ".rbf: version text longer than 31 characters"},
      {"package beside component files does not load",
       [&] {
         // The faulty package sits beside a component file, so the failure comes at kRebuild,
         // which needs the package's components, and not at kLoad.
         WriteFileBytes("DERadori.kx", appended);
         WriteFileBytes("KXFPGA2v9_0_0.rbf", {1});
       },
       3, kCheckFailed, kMessage403, DataFailureStep::kRebuild, "DERadori.kx",
       "DERadori.kx: 357 bytes, but its header states 256 + sizes = 356; no package is rebuilt "
       "without it, or its components would be lost"},
      {"the rebuild cannot write: the package's name is a folder's",
       [] {
         // A folder with the package's name makes the rebuild's write fail.
         std::filesystem::create_directory("DERadori.kx");
         WriteFileBytes("KXFPGA2v9_0_0.rbf", {1});
       },
       3, kCheckFailed, kMessage403, DataFailureStep::kRebuild, "DERadori.kx",
       "cannot write DERadori.kx: not a regular file but a folder"},
      {"package alone fails its length test", [&] { WriteFileBytes("DERadori.kx", appended); }, 3,
       kOpenFailed, kMessage403, DataFailureStep::kLoad, "DERadori.kx",
       "DERadori.kx: 357 bytes, but its header states 256 + sizes = 356"},
  };
  // A new ScratchDir for each case, declared before `arrange`, so it lives through both the
  // arrange and the run.
  for (const Case& c : cases) {
    testing::ScratchDir dir;
    c.arrange();
    Expect(c, RunDialog());
  }
}

TEST(UpdateDialogReasonTest, NoUpdateFilesNamesTheFolder) {
  testing::ScratchDir dir;
  // Read after the scratch folder is made, as the dialog reads it when it finds no files.
  const std::string folder = std::filesystem::current_path().string();
  Expect({"no update files",
          {},
          3,
          kCheckFailed,
          kMessage403,
          DataFailureStep::kFindFiles,
          "",
          "no update files in " + folder +
              ": neither DERadori.kx nor KXFPGA*.rbf, KXFirm*.s or KXBoot*.s"},
         RunDialog());
}

TEST(UpdateDialogReasonTest, ChecksumGivesBothSums) {
  testing::ScratchDir dir;
  const auto good = StoredPackage(Package(), 3);
  auto plain = testing::PlainPackage(good);
  // Byte 260 is the fifth byte of the first 40-byte image. Flipping its low bit moves the image
  // sum by one, and the stored checksum stays that of `good`.
  plain[260] ^= 0x01;
  WriteFileBytes("DERadori.kx", testing::StorePlain(plain, 3));
  // Both sums run over the 100 image bytes after the 256-byte header. %.0f prints them as whole
  // numbers, as the reason does.
  const double stored = package::ByteSum(testing::PlainPackage(good).data() + 256, 100);
  const double computed = package::ByteSum(plain.data() + 256, 100);
  char reason[160];
  std::snprintf(reason, sizeof reason,
                "DERadori.kx: checksum test failed: stored %.0f, images sum to %.0f", stored,
                computed);
  Expect({"checksum",
          {},
          4,
          kOpenFailed,
          kMessage404,
          DataFailureStep::kChecksum,
          "DERadori.kx",
          reason},
         RunDialog());
}

// With --check nothing is written: the merge in memory fails the same way.
TEST(UpdateDialogReasonTest, MergeInMemorySaysWhyToo) {
  testing::ScratchDir dir;
  WriteFileText("KXFirmv9_0_0.s", SRecordText(PatternBytes(20, 1)));
  // "9_" plus 40 zeros makes a 42-character version, so the merge fails on length after a valid
  // firmware file is read.
  WriteFileBytes("KXFPGA1v9_" + std::string(40, '0') + ".rbf", {1});
  NextDlgOptions options;
  options.changeNoFiles = true;
  const Ending ending = RunDialog(options);
  EXPECT_EQ(ending.errorCode, 3);
  EXPECT_EQ(ending.step, DataFailureStep::kRebuild);
  EXPECT_EQ(ending.reason,
            "KXFPGA1v9_" + std::string(40, '0') + ".rbf: version text longer than 31 characters");
}

// Two files for one component: the first by name is used and said so, the
// broken second one is not looked at, and the update goes on.
TEST(UpdateDialogReasonTest, SecondFileForAComponentIsIgnoredAndListed) {
  testing::ScratchDir dir;
  // The two FPGA1 files sort by name, so 01_02_00 is used. The 01_03_00 file, S-record text of the
  // wrong kind, is never kind-checked.
  WriteFileBytes("KXFPGA1v01_02_00.rbf", PatternBytes(40, 5));
  WriteFileText("KXFPGA1v01_03_00.rbf", SRecordText({1}));  // the wrong kind
  WriteFileText("KXFirmv01_03_00.s", SRecordText(PatternBytes(20, 6)));
  const Ending ending = RunDialog();
  // The newer firmware makes the dialog ready, so the error code stays 0. On failure the reason is
  // printed.
  EXPECT_EQ(ending.errorCode, 0) << ending.reason;
  EXPECT_EQ(ending.step, DataFailureStep::kNone);
  EXPECT_EQ(ending.reason, "");
  EXPECT_EQ(ending.choices, std::vector<std::string>{
                                "FPGA1: KXFPGA1v01_02_00.rbf used; KXFPGA1v01_03_00.rbf ignored"});
}

}  // namespace
}  // namespace kx
