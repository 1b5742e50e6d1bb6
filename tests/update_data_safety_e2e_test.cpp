// kxupdate --simulate against update data that is damaged, empty, huge or
// no file at all, and --check against a folder that must not change. Each
// case works in a folder work/ of its scratch folder; the simulated board's
// file and the lock files lie beside it, so that a snapshot of work/ sees
// only what the tool does to the update folder. Every run is guarded: one
// still running after a minute is killed and fails the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/folder_snapshot.h"
#include "tests/kxupdate_runner.h"
#include "tests/package_fixture.h"
#include "tests/scratch_dir.h"
#include "tests/srecord_fixture.h"
#include "tests/update_data_safety_fixture.h"

namespace kx {
namespace {

using nlohmann::json;
using testing::Field;
using testing::Fields;
using testing::FixturePackage;
using testing::KxupdateRun;
using testing::KxupdateRunner;
using testing::PatternBytes;
using testing::ReadFileBytes;
using testing::ReadFileText;
using testing::ScratchDir;
using testing::SnapshotFolder;
using testing::SRecordText;
using testing::StoredPackage;
using testing::WriteFileBytes;
using testing::WriteFileText;

using testing::Folder;
using testing::FullPackage;
using testing::UpdateFiles;

// ---------------------------------------------------------------- a package that does not load

// A package that is there but does not load is never rebuilt into one of
// the component files alone: error 03, and the file stays byte for byte.
TEST(UpdateDataSafetyTest, PackageThatDoesNotLoadIsNotReplaced) {
  // (One this user may not read is refused the same way: see the POSIX
  // tests, where permissions can be taken away.)
  ScratchDir dir;
  Folder folder;
  testing::Bytes package = FullPackage();
  package.push_back(0);
  WriteFileBytes(folder.Work("DERadori.kx"), package);
  WriteFileBytes(folder.Work("KXFPGA2v09_00_00.rbf"), PatternBytes(500, 9));
  const auto before = UpdateFiles(folder);
  const KxupdateRun run = folder.Kxupdate("update --json");
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_EQ(Fields(run.Json(), {"outcome", "error_code"}), json::array({"failed", 3}));
  EXPECT_NE(run.err.find("Update file does not open."), std::string::npos);
  EXPECT_NE(run.err.find("DERadori.kx: 10257 bytes, but its header states"), std::string::npos)
      << run.err;
  EXPECT_EQ(UpdateFiles(folder), before);
}

// ---------------------------------------------------------------- a firmware file without data

// A firmware file that loads as S-record text yet yields no data byte
// fails the kind check: error 08, for the update and for package build,
// and the package beside it is not touched.
TEST(UpdateDataSafetyTest, FirmwareFileWithoutADataByteIsTheWrongKind) {
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"CR alone", "\r"},
      {"Ctrl-Z first", std::string("\x1A").append(SRecordText(PatternBytes(64, 5)))},
      {"header alone", "S0030000FC\n"},
  };
  for (const auto& [what, text] : cases) {
    ScratchDir dir;
    Folder folder;
    WriteFileBytes(folder.Work("DERadori.kx"), FullPackage());
    WriteFileText(folder.Work("KXFirmv01_03_00.s"), text);
    const auto before = UpdateFiles(folder);

    const KxupdateRun update = folder.Kxupdate("update --json");
    EXPECT_EQ(update.status, 8) << what << "\n" << update.err;
    EXPECT_EQ(Fields(update.Json(), {"outcome", "error_code"}), json::array({"failed", 8})) << what;
    EXPECT_NE(update.err.find("KXFirmv01_03_00.s: "), std::string::npos) << what << update.err;

    const KxupdateRun build = folder.Kxupdate("package build --date 2026-12-11");
    EXPECT_NE(build.status, 0) << what;
    EXPECT_NE(build.err.find("(Error Code:08)"), std::string::npos) << what << build.err;
    EXPECT_EQ(UpdateFiles(folder), before) << what;
  }
}

// ---------------------------------------------------------------- --check changes no file

// --check plans from the package merged in memory: no file of the update
// folder changes (names, sizes, times, contents), also where the folder is
// read-only to the user, and the plan names the versions that the real run
// then writes.
TEST(UpdateDataSafetyTest, CheckChangesNoFileAndPlansWhatTheRunDoes) {
  // (A folder read-only to the user: see the POSIX tests.)
  struct Case {
    const char* what;
    bool withPackage;
  };
  const Case cases[] = {
      {"package and component files", true},
      {"component files alone", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    Folder folder;
    if (c.withPackage) WriteFileBytes(folder.Work("DERadori.kx"), FullPackage());
    WriteFileBytes(folder.Work("KXFPGA1v01_03_00.rbf"), PatternBytes(700, 7));
    WriteFileText(folder.Work("KXFirmv01_03_00.s"), SRecordText(PatternBytes(900, 8)));
    const auto before = SnapshotFolder(folder.Path("work"));

    const KxupdateRun check = folder.Kxupdate("update --check --json");
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(SnapshotFolder(folder.Path("work")), before);
    const json plan = Fields(Field(check.Json(), "plan"), {"label", "package"});
    EXPECT_EQ(plan, json::parse(c.withPackage ? R"json([["FPGA1", "01_03_00"], ["FPGA2", "1_0_0"],
                                                   ["Firm(Appl)", "01_03_00"], ["Firm(Boot)", "1_0_0"]])json"
                                              : R"json([["FPGA1", "01_03_00"], ["FPGA2", ""],
                                                   ["Firm(Appl)", "01_03_00"], ["Firm(Boot)", ""]])json"));

    // The real run rebuilds the same package and writes what the plan said.
    const KxupdateRun run = folder.Kxupdate("update --yes --json");
    EXPECT_EQ(run.status, 0) << run.err;
    const KxupdateRun inspect = folder.Kxupdate("package inspect --json");
    EXPECT_EQ(Fields(Field(inspect.Json(), "components"), {"label", "version"}), plan);
  }
}

// ---------------------------------------------------------------- temporary files

// What a killed writer left, full-size temporary files of the package and
// of the settings file, goes with the next run's writes of those files.
TEST(UpdateDataSafetyTest, NextRunRemovesStaleTemporaryFiles) {
  ScratchDir dir;
  Folder folder;
  WriteFileBytes(folder.Work("DERadori.kx"), FullPackage());
  WriteFileText(folder.Work("KXFirmv01_03_00.s"), SRecordText(PatternBytes(900, 8)));
  WriteFileBytes(folder.Work("DERadori.kx.tmp-Ab12Cd"), FullPackage());
  WriteFileText(folder.Work("DERadori.ini.tmp-Xy34Zw"), "[NumOfRetryPackets]\r\nFPGA1=0\r\n");
  const KxupdateRun run = folder.Kxupdate("update --yes --json");
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path("work"))) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"DERadori.ini", "DERadori.kx", "KXFirmv01_03_00.s"}));
}

// ---------------------------------------------------------------- names that are no files

// ---------------------------------------------------------------- a huge package

}  // namespace
}  // namespace kx
