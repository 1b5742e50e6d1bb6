/*
 * Tests the record line format. A full and a sparse record must survive RecordLine and
 * ReadRecordLine unchanged, and Python must see the members in the documented order and shape.
 * Each malformed line must be refused for one named cause, and unknown members must be ignored.
 */
#include "history/record_line.h"

#include <gtest/gtest.h>

#include "platform/testing/wine.h"
#include "tests/scratch_dir.h"

namespace kx {
namespace {

// Sets every field. The package versions include an absent entry, so a null inside a component
// object is exercised.
RunRecord FullRecord() {
  RunRecord record;
  record.time = "2026-12-12T23:39:59Z";
  record.host = "lab-3";
  record.board = "KX58-0001";
  record.frontEnd = "DERadori";
  record.outcome = "failed";
  record.errorCode = 6;
  record.driverError = 144;
  record.driverErrorName = "kCAM_CAMERA_ROM_WRITE_ERROR";
  record.packageSha256 = std::string(64, 'a');
  // The arrays are in component order; the Python check expects labels FPGA1, FPGA2, Firm(Appl),
  // Firm(Boot) in that order.
  record.packageVersions = {"01_02_00", "01_02_00", "01_02_00", std::nullopt};
  record.installedBefore = {"V01.01.00", "V01.01.00", "V01.01.00", "V01.00.00"};
  record.retries = {0, 2, 0, 0};
  record.written = {"FPGA1"};
  return record;
}

// Compares field by field, so a failure names the field that differs.
void ExpectSame(const RunRecord& a, const RunRecord& b) {
  EXPECT_EQ(a.time, b.time);
  EXPECT_EQ(a.host, b.host);
  EXPECT_EQ(a.board, b.board);
  EXPECT_EQ(a.frontEnd, b.frontEnd);
  EXPECT_EQ(a.outcome, b.outcome);
  EXPECT_EQ(a.errorCode, b.errorCode);
  EXPECT_EQ(a.driverError, b.driverError);
  EXPECT_EQ(a.driverErrorName, b.driverErrorName);
  EXPECT_EQ(a.packageSha256, b.packageSha256);
  EXPECT_EQ(a.packageVersions, b.packageVersions);
  EXPECT_EQ(a.installedBefore, b.installedBefore);
  EXPECT_EQ(a.retries, b.retries);
  EXPECT_EQ(a.written, b.written);
}

TEST(RecordLineTest, ReadsBackWhatItWrites) {
  // Leaves host, front end, codes, versions and lists at their defaults, so reading must restore
  // defaults from the null and empty members.
  RunRecord sparse;
  sparse.time = "2026-01-02T03:04:05Z";
  // Quote, tab and newline must all be escaped; the check below ensures no raw line end reaches
  // the line.
  sparse.board = "board \"with\" quotes\tand\ntabs";
  sparse.outcome = "not-needed";
  for (const RunRecord& record : {FullRecord(), sparse}) {
    const std::string line = RecordLine(record);
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    const RecordRead read = ReadRecordLine(line);
    ASSERT_TRUE(read.record) << read.problem;
    ExpectSame(*read.record, record);
  }
}

// The line as Python's json module reads it: the fields a script relies on.
TEST(RecordLineTest, PythonReadsTheFields) {
  if (kx::testing::RunningUnderWine()) {
    GTEST_SKIP() << "the judge, python3, is a Linux program that Wine cannot start";
  }
  testing::ScratchDir dir;
  testing::WriteFileText("record.json", RecordLine(FullRecord()));
  testing::WriteFileText(
      "judge.py",
      "import json\n"
      "r = json.load(open('record.json', encoding='utf-8'))\n"
      "assert list(r) == ['time', 'host', 'board', 'front_end', 'outcome', 'error_code',\n"
      "                   'driver_error', 'driver_error_name', 'package_sha256',\n"
      "                   'package_versions', 'installed_before', 'retries', 'written'], list(r)\n"
      "assert r['error_code'] == '06' and r['driver_error'] == 144, r\n"
      "assert r['package_versions'] == {'FPGA1': '01_02_00', 'FPGA2': '01_02_00',\n"
      "    'Firm(Appl)': '01_02_00', 'Firm(Boot)': None}, r\n"
      "assert r['installed_before']['Firm(Boot)'] == 'V01.00.00', r\n"
      "assert r['retries'] == {'FPGA1': 0, 'FPGA2': 2, 'Firm(Appl)': 0, 'Firm(Boot)': 0}, r\n"
      "assert r['written'] == ['FPGA1'], r\n");
  int status = -1;
  const std::string output = testing::CaptureCommand("python3 judge.py 2>&1", &status);
  EXPECT_EQ(status, 0) << output;

  RunRecord succeeded = FullRecord();
  succeeded.errorCode = 0;
  // A zero error code is written as null, not as "00".
  EXPECT_NE(RecordLine(succeeded).find(R"("error_code":null)"), std::string::npos);
}

// Lines that are no record, each for the one cause named.
TEST(RecordLineTest, NamesWhyALineIsNoRecord) {
  struct Case {
    std::string line;
    const char* problem;
  };
  // tail supplies board and outcome, so each case after it has exactly one fault.
  const std::string tail = R"(,"board":"B","outcome":"completed")";
  const Case cases[] = {
      {R"({"time":"T","board":"B","outc)", "not JSON: a string without its end at byte 29"},
      {R"(["time"])", "not a JSON object"},
      {R"({"board":"B","outcome":"completed"})", "no \"time\""},
      {R"({"time":1)" + tail + "}", "\"time\" is not text"},
      {R"({"time":"T","board":"B"})", "no \"outcome\""},
      {R"({"time":"T")" + tail + R"(,"error_code":6})",
       "\"error_code\" is neither two digits nor null"},
      {R"({"time":"T")" + tail + R"(,"error_code":"6"})",
       "\"error_code\" is neither two digits nor null"},
      {R"({"time":"T")" + tail + R"(,"driver_error":1.5})",
       "\"driver_error\" is not a whole number"},
      {R"({"time":"T")" + tail + R"(,"package_sha256":false})",
       "\"package_sha256\" is neither text nor null"},
      {R"({"time":"T")" + tail + R"(,"retries":[]})", "\"retries\" is not an object"},
      {R"({"time":"T")" + tail + R"(,"retries":{"FPGA2":"1"}})",
       "\"retries.FPGA2\" is not a whole number"},
      {R"({"time":"T")" + tail + R"(,"written":"FPGA1"})", "\"written\" is not an array"},
      {R"({"time":"T")" + tail + R"(,"written":["FPGA1",2]})",
       "\"written\" holds something not text"},
      {R"({"time":"T")" + tail + R"j(,"installed_before":{"Firm(Boot)":3}})j",
       "\"installed_before.Firm(Boot)\" is neither text nor null"},
  };
  for (const Case& c : cases) {
    const RecordRead read = ReadRecordLine(c.line);
    EXPECT_FALSE(read.record) << c.line;
    EXPECT_EQ(read.problem, c.problem) << c.line;
  }
}

// What a later version may add, and what an earlier one may leave out,
// does not make a line damaged.
TEST(RecordLineTest, PassesOverMembersItDoesNotKnow) {
  // "operator" is not a known member and "FPGA3" is not a known label, so both are passed over.
  // The missing error_code leaves 0, and the missing digest stays nullopt.
  const RecordRead read = ReadRecordLine(
      R"({"time":"T","board":"B","outcome":"completed","operator":"k","retries":{"FPGA3":1}})");
  ASSERT_TRUE(read.record) << read.problem;
  EXPECT_EQ(read.record->board, "B");
  EXPECT_EQ(read.record->errorCode, 0);
  EXPECT_EQ(read.record->packageSha256, std::nullopt);
}

}  // namespace
}  // namespace kx
