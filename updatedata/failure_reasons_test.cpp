// The one reason each failure of the update data gives: the S-record
// loader's line and fault, the kind check's file, the rebuild's file and
// cause (a full disk among them), the package load and the checksum test;
// and the component files a search passes by.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/file_search.h"
#include "platform/system_error.h"
#include "tests/package_fixture.h"
#include "tests/scratch_dir.h"
#include "tests/srecord_fixture.h"
#include "updatedata/component_file_choice.h"
#include "updatedata/package_format.h"
#include "updatedata/srecord_loader.h"
#include "updatedata/update_data_set.h"

namespace kx {
namespace {

using testing::FixturePackage;
using testing::ListWorkingDirectory;
using testing::PatternBytes;
using testing::ReadFileBytes;
using testing::ScratchDir;
using testing::SRecordLine;
using testing::SRecordText;
using testing::StoredPackage;
using testing::WriteFileBytes;
using testing::WriteFileText;

// A fixed date, handed to every Rebuild below so that each run gets the same one.
constexpr platform::LocalDate kDate{2026, 12, 11};

// Header "HDR" and 16 bytes at 0x8000 (checksum F4), checked by hand.
constexpr const char* kHeader = "S00600004844521B";
// Checksum traces: the header sums 06+00+00+48+44+52 = 0xE4, whose ones' complement is 0x1B; the
// data record sums 0x13+0x80+0x00 plus 0x00..0x0F (0x78) = 0x10B, low byte 0x0B, complement 0xF4.
// Its byte count 0x13 is 2 address bytes, 16 data bytes and 1 checksum byte.
constexpr const char* kData = "S1138000000102030405060708090A0B0C0D0E0FF4";

// ------------------------------------------------------------- S-record loader

TEST(SRecordReasonTest, NamesTheLineAndWhatWasWrong) {
  std::string badChecksum = kData;
  // The last digit 4 becomes 5, so the stored checksum reads 0xF5 against the computed 0xF4.
  badChecksum.back() = '5';
  std::string notHex = kData;
  // Index 9 is the second digit of the first data byte (S, 1, count 13, address 8000, then 00), so
  // the bad digit lies inside the data.
  notHex[9] = 'G';
  // The 42 characters of kData plus 520 zeros make 562, past the 511-character limit in the
  // expected reason.
  const std::string longLine =
      std::string(kData) + std::string(520, '0');  // text after the checksum
  struct Case {
    const char* what;
    std::string text;
    SRecordProblem problem;
    std::string reason;
  };
  const Case cases[] = {
      {"no header first", std::string(kData) + "\n", SRecordProblem::kNoHeader,
       "line 1: not the S0 header that must come first: an S1 record"},
      {"header with a wrong checksum", "S00600004844521C\n", SRecordProblem::kNoHeader,
       "line 1: not the S0 header that must come first: a wrong checksum (stored 0x1C, computed "
       "0x1B)"},
      {"header cut short", "S0060000484452\n", SRecordProblem::kNoHeader,
       "line 1: not the S0 header that must come first: the line ends before the bytes its byte "
       "count calls for"},
      {"lower-case s first", "s00600004844521B\n", SRecordProblem::kNotARecord,
       "line 1: not an S-record: does not begin with 'S'"},
      {"empty line after the data", std::string(kHeader) + "\n" + kData + "\n\n",
       SRecordProblem::kNotARecord, "line 3: not an S-record: an empty line"},
      {"empty CR LF line", std::string(kHeader) + "\r\n\r\n", SRecordProblem::kNotARecord,
       "line 2: not an S-record: an empty line"},
      {"data checksum, lines of other types counted",
       std::string(kHeader) + "\nS5030001FB\n" + kData + "\n" + badChecksum + "\n",
       SRecordProblem::kBadChecksum,
       "line 4: a data record with a wrong checksum (stored 0xF5, computed 0xF4)"},
      {"not a hex digit", std::string(kHeader) + "\n" + notHex + "\n", SRecordProblem::kNotARecord,
       "line 2: not an S-record: a character that is not a hex digit"},
      {"byte count too small", std::string(kHeader) + "\nS102000000\n", SRecordProblem::kNotARecord,
       "line 2: not an S-record: a byte count too small to hold the address and the checksum"},
      {"data cut short", std::string(kHeader) + "\n" + std::string(kData).substr(0, 30) + "\n",
       SRecordProblem::kNotARecord,
       "line 2: not an S-record: the line ends before the bytes its byte count calls for"},
      {"a line longer than 511 characters", std::string(kHeader) + "\n" + longLine + "\n",
       SRecordProblem::kNotARecord,
       "line 2: not an S-record: longer than 511 characters with its line end"},
      {"data beyond 1 MiB", std::string(kHeader) + "\n" + SRecordLine(3, 0xFFFFF, {1, 2}) + "\n",
       SRecordProblem::kBeyondCapacity,
       "line 2: a data record ending at 0x100001, beyond the image's room of 0x100000 bytes"},
  };
  // One buffer of kFirmwareBufferSize, passed with that size to every load.
  std::vector<std::uint8_t> buffer(kFirmwareBufferSize);
  for (const Case& c : cases) {
    ScratchDir dir;
    WriteFileText("in.s", c.text);
    const SRecordLoad load = SRecordLoader().Load("in.s", buffer.data(), kFirmwareBufferSize);
    EXPECT_EQ(load.problem, c.problem) << c.what;
    // The wording is checked as well as the problem, since kNotARecord alone covers several
    // different reasons.
    EXPECT_EQ(DescribeSRecordLoad(load), c.reason) << c.what;
  }
}

// ------------------------------------------------------------- the kind check

TEST(KindCheckReasonTest, NamesTheFileAndItsFault) {
  // Four data bytes at 0x100: good firmware, and the wrong kind when it sits in an FPGA file.
  const std::string firmware = SRecordText({1, 2, 3, 4}, 0x100);
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    KindProblem problem;
    std::string reason;
  };
  // FPGA files pass only when they fail to load as S-records, so "raw" is right while the empty
  // file, which loads, is refused in its own words. The order case expects FPGA2 ahead of the
  // empty boot file, as the check stops at the first wrong file in component order. In the last
  // case only the first FPGA1 file by name is loaded, so the S-record text in the second never
  // counts.
  const Case cases[] = {
      {"right kinds",
       {{"KXFPGA1v1_0_0.rbf", "raw"}, {"KXFirmv1_0_0.s", firmware}},
       KindProblem::kNone,
       ""},
      {"FPGA file holding S-records",
       {{"KXFPGA2v1_0_0.rbf", firmware}},
       KindProblem::kWrongKind,
       "KXFPGA2v1_0_0.rbf: S-record text, not FPGA data"},
      {"empty FPGA file",
       {{"KXFPGA1v1_0_0.rbf", ""}},
       KindProblem::kWrongKind,
       "KXFPGA1v1_0_0.rbf: empty, not FPGA data"},
      {"firmware of raw bytes",
       {{"KXFirmv1_0_0.s",
         "\x7f"
         "ELF"}},
       KindProblem::kWrongKind,
       "KXFirmv1_0_0.s: not firmware: line 1: not an S-record: does not begin with 'S'"},
      {"boot firmware without a data byte",
       {{"KXBootv1_0_0.s", "S0030000FC\n"}},
       KindProblem::kWrongKind,
       "KXBootv1_0_0.s: not firmware: S-record text without a single data byte"},
      {"the first wrong file in component order",
       {{"KXBootv1_0_0.s", ""}, {"KXFPGA2v1_0_0.rbf", firmware}},
       KindProblem::kWrongKind,
       "KXFPGA2v1_0_0.rbf: S-record text, not FPGA data"},
      {"a broken second file for one component is not looked at",
       {{"KXFPGA1v01_02_00.rbf", "raw"}, {"KXFPGA1v01_03_00.rbf", firmware}},
       KindProblem::kNone,
       ""},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    for (const auto& [name, text] : c.files) WriteFileText(name, text);
    // CheckKinds gives the problem and its reason; a second, fresh set below checks the int form,
    // 1 only for kNone.
    const KindCheck check = UpdateDataSet().CheckKinds();
    EXPECT_EQ(check.problem, c.problem) << c.what;
    EXPECT_EQ(ReasonOf(check), c.reason) << c.what;
    EXPECT_EQ(UpdateDataSet().CheckComponentFileKinds(), c.problem == KindProblem::kNone ? 1 : 0)
        << c.what;
  }
}

// ------------------------------------------------------------- the rebuild

FixturePackage OldPackage() {
  // Images of 100, 50, 64 and 32 bytes, 246 in all, which is where the 256 + 246 = 502 in the
  // expected reasons comes from.
  return {{{"01_00_00", PatternBytes(100, 11)},
           {"01_00_00", PatternBytes(50, 12)},
           {"1_0_0", PatternBytes(64, 13)},
           {"1_0_0", PatternBytes(32, 14)}}};
}

// A disk that fills up during the package's write: the rebuild says that
// the write failed and why, and the old package stays as it was.
TEST(RebuildReasonTest, FullDiskSaysTheWriteFailedForWantOfSpace) {
  // The first write reports a full disk with nothing written; the second writes half of its first
  // block through the raw write and then returns an empty result on every later call, and both
  // must end in the same full-disk reason.
  const std::pair<const char*, platform::WriteFunction> cases[] = {
      {"write fails with a full disk",
       [](const std::uint8_t*, std::size_t, const platform::RawWrite&) -> platform::WriteResult {
         return {0, platform::DiskFullError()};
       }},
      {"write stops half-way, then writes nothing",
       [calls = 0](const std::uint8_t* data, std::size_t size,
                   const platform::RawWrite& write) mutable -> platform::WriteResult {
         // calls lives in the mutable lambda, so the count carries over from one call to the next.
         return ++calls == 1 ? write(data, size / 2) : platform::WriteResult{};
       }},
  };
  for (const auto& [what, write] : cases) {
    ScratchDir dir;
    const auto old = StoredPackage(OldPackage(), 3);
    WriteFileBytes("DERadori.kx", old);
    // A version 9 FPGA1 file gives Rebuild something newer than the old package's 01_00_00 to
    // write.
    WriteFileBytes("KXFPGA1v9_0_0.rbf", PatternBytes(300, 1));
    UpdateDataSet set;
    const RebuildOutcome outcome = set.Rebuild(kDate, write);
    EXPECT_EQ(outcome.problem, RebuildProblem::kWriteFailed) << what;
    EXPECT_EQ(outcome.file, "DERadori.kx") << what;
    EXPECT_EQ(ReasonOf(outcome), "cannot write DERadori.kx: write error (" +
                                     platform::SystemErrorText(platform::DiskFullError()) + ")")
        << what;
    // The failed write leaves the old package byte for byte, and the next check finds no other
    // file left behind in the folder.
    EXPECT_EQ(ReadFileBytes("DERadori.kx"), old) << what;
    EXPECT_EQ(ListWorkingDirectory(),
              (std::vector<std::string>{"DERadori.kx", "KXFPGA1v9_0_0.rbf"}))
        << what;
  }
}

TEST(RebuildReasonTest, NamesTheFileAtFault) {
  auto appended = StoredPackage(OldPackage(), 3);
  // One trailing byte: 503 bytes against the 256 + 246 = 502 that the header states.
  appended.push_back(0);
  // 6 + 26 = 32 characters, one over the 31 allowed.
  const std::string longVersion = "9_0_0_" + std::string(26, '0');
  struct Case {
    const char* what;
    std::vector<std::uint8_t> package;  // empty: none
    std::string file;
    std::string contents;
    RebuildProblem problem;
    std::string reason;
  };
  const Case cases[] = {
      {"package that does not load", appended, "KXFPGA2v9_0_0.rbf", "raw",
       RebuildProblem::kPackageDoesNotLoad,
       "DERadori.kx: 503 bytes, but its header states 256 + sizes = 502; no package is rebuilt "
       "without it, or its components would be lost"},
      {"newer firmware the loader refuses",
       {},
       "KXFirmv9_0_0.s",
       "S0030000FC\nnot a record\n",
       RebuildProblem::kComponentRefused,
       "KXFirmv9_0_0.s: not firmware: line 2: not an S-record: does not begin with 'S'"},
      {"newer firmware without a data byte",
       {},
       "KXBootv9_0_0.s",
       "",
       RebuildProblem::kComponentRefused,
       "KXBootv9_0_0.s: not firmware: S-record text without a single data byte"},
      {"version text too long",
       {},
       "KXFPGA1v" + longVersion + ".rbf",
       "raw",
       RebuildProblem::kVersionTooLong,
       "KXFPGA1v" + longVersion + ".rbf: version text longer than 31 characters"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    if (!c.package.empty()) WriteFileBytes("DERadori.kx", c.package);
    WriteFileText(c.file, c.contents);
    // No write function here; only the full-disk test above passes one.
    const RebuildOutcome outcome = UpdateDataSet().Rebuild(kDate);
    EXPECT_EQ(outcome.problem, c.problem) << c.what;
    EXPECT_EQ(ReasonOf(outcome), c.reason) << c.what;
  }
}

// On success the outcome names the file written: the package's own name,
// whatever its case.
TEST(RebuildReasonTest, NamesThePackageWritten) {
  // No package, one under the exact name, and one differing only in case; the outcome names the
  // existing file as spelt on disk, else DERadori.kx.
  for (const char* existing : {"", "DERadori.kx", "deradori.KX"}) {
    ScratchDir dir;
    if (*existing) WriteFileBytes(existing, StoredPackage(OldPackage(), 3));
    WriteFileBytes("KXFPGA1v9_0_0.rbf", PatternBytes(30, 1));
    const RebuildOutcome outcome = UpdateDataSet().Rebuild(kDate);
    EXPECT_TRUE(outcome) << existing;
    EXPECT_EQ(outcome.file, *existing ? existing : "DERadori.kx");
    EXPECT_EQ(ReasonOf(outcome), "");
  }
}

// ------------------------------------------------------------- load and checksum

TEST(PackageReasonTest, LoadAndChecksumNameTheirCause) {
  const auto good = StoredPackage(OldPackage(), 3);  // 256 + 246 bytes
  // One byte short: 501 against the stated 502.
  const std::vector<std::uint8_t> shorter(good.begin(), good.end() - 1);
  // The plain bytes are altered and then stored again, so the length still checks out and only the
  // checksum test can fail.
  auto plain = testing::PlainPackage(good);
  plain[300] ^= 0x01;  // one image byte one off
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;  // empty: no file
    std::string reason;
  };
  // An empty byte vector writes no file, which gives the first reason.
  const Case cases[] = {
      {"no file", {}, "no package file DERadori.kx"},
      {"shorter than the header", std::vector<std::uint8_t>(good.begin(), good.begin() + 100),
       "DERadori.kx: 100 bytes, shorter than the 256-byte header"},
      {"length test", shorter, "DERadori.kx: 501 bytes, but its header states 256 + sizes = 502"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    if (!c.bytes.empty()) WriteFileBytes("DERadori.kx", c.bytes);
    UpdateDataSet set;
    // LoadPackageHere returns the path and the failure for ReasonOf; LoadPackage, called next on
    // the same set, reports the same failure as 0.
    const PackageLoad load = set.LoadPackageHere();
    EXPECT_FALSE(load) << c.what;
    EXPECT_EQ(ReasonOf(load.path, load), c.reason) << c.what;
    EXPECT_EQ(set.LoadPackage(), 0) << c.what;
  }

  ScratchDir dir;
  WriteFileBytes("DERadori.kx", testing::StorePlain(plain, 3));
  UpdateDataSet set;
  ASSERT_TRUE(set.LoadPackageHere());
  const ChecksumCheck check = set.CheckChecksum();
  // Both sums run over the 246 image bytes after the 256-byte header, one from the good copy and
  // one from the altered copy; the next line makes sure the one-bit change did move the sum.
  const double stored = package::ByteSum(testing::PlainPackage(good).data() + 256, 246);
  const double computed = package::ByteSum(plain.data() + 256, 246);
  ASSERT_NE(stored, computed);
  EXPECT_FALSE(check);
  EXPECT_EQ(check.stored, stored);
  EXPECT_EQ(check.computed, computed);
  char expected[128];
  // %.0f prints each sum as a whole number, the form the reason must match.
  std::snprintf(expected, sizeof expected,
                "DERadori.kx: checksum test failed: stored %.0f, images sum to %.0f", stored,
                computed);
  EXPECT_EQ(ReasonOf("DERadori.kx", check), expected);
  EXPECT_EQ(set.VerifyChecksum(), 0);
  // A fresh set has loaded nothing; the reason uses whatever name it is handed.
  EXPECT_EQ(ReasonOf("x.kx", UpdateDataSet().CheckChecksum()), "x.kx: no package loaded to test");
}

// ------------------------------------------------------------- several files for one component

TEST(ComponentFileChoiceTest, SaysWhichFileIsUsedAndWhichAreIgnored) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::string> lines;
    std::vector<std::string> ignored;
  };
  // A component gets a line only when it has more than one file. The first name is used even when
  // older (01_02 before 01_03); capitals come before lower case, so kxfirmv0_1_0.s trails both
  // KXFirm names; lines follow component order, FPGA2 before Boot. KXFPGA3.rbf belongs to no
  // component, and a single FPGA1 file gives no line.
  const Case cases[] = {
      {"one file each", {"KXFPGA1v1_0_0.rbf", "KXFPGA2v1_0_0.rbf", "KXFirmv1_0_0.s"}, {}, {}},
      {"two FPGA1 files: the first by name, though older",
       {"KXFPGA1v01_03_00.rbf", "KXFPGA1v01_02_00.rbf"},
       {"FPGA1: KXFPGA1v01_02_00.rbf used; KXFPGA1v01_03_00.rbf ignored"},
       {"KXFPGA1v01_03_00.rbf"}},
      {"three firmware files, and a name in lower case after the capitals",
       {"KXFirmv2_0_0.s", "kxfirmv0_1_0.s", "KXFirmv1_0_0.s"},
       {"Firm(Appl): KXFirmv1_0_0.s used; KXFirmv2_0_0.s, kxfirmv0_1_0.s ignored"},
       {"KXFirmv2_0_0.s", "kxfirmv0_1_0.s"}},
      {"several components, in component order",
       {"KXBootv1_0_0.s", "KXBootv1_1_0.s", "KXFPGA2v1.rbf", "KXFPGA2v2.rbf", "KXFirmv1.s"},
       {"FPGA2: KXFPGA2v1.rbf used; KXFPGA2v2.rbf ignored",
        "Firm(Boot): KXBootv1_0_0.s used; KXBootv1_1_0.s ignored"},
       {"KXFPGA2v2.rbf", "KXBootv1_1_0.s"}},
      {"a file of the loose pattern only is nobody's", {"KXFPGA1v1.rbf", "KXFPGA3.rbf"}, {}, {}},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    // The contents do not matter here, only the names.
    for (const std::string& name : c.files) WriteFileText(name, "x");
    const std::vector<ComponentFileChoice> choices = FindComponentFileChoices();
    std::vector<std::string> lines;
    for (const ComponentFileChoice& choice : choices) {
      lines.push_back(DescribeComponentFileChoice(choice));
      // The one used is the one every search of the update takes.
      EXPECT_EQ(platform::FindFirstMatch(TraitsOf(choice.component).filePattern)->name,
                choice.used);
    }
    EXPECT_EQ(lines, c.lines) << c.what;
    EXPECT_EQ(IgnoredFiles(choices), c.ignored) << c.what;
  }
}

TEST(ComponentFileChoiceTest, LooksInTheFolderItIsGiven) {
  ScratchDir dir;
  ASSERT_TRUE(std::filesystem::create_directory("pkg"));
  WriteFileText("pkg/KXFPGA1v1.rbf", "x");
  WriteFileText("pkg/KXFPGA1v2.rbf", "x");
  // These two firmware files lie outside pkg, so they must give no line.
  WriteFileText("KXFirmv1.s", "x");
  WriteFileText("KXFirmv2.s", "x");
  const auto choices = FindComponentFileChoices("pkg");
  ASSERT_EQ(choices.size(), 1u);
  // The names are reported without the pkg/ prefix.
  EXPECT_EQ(DescribeComponentFileChoice(choices[0]),
            "FPGA1: KXFPGA1v1.rbf used; KXFPGA1v2.rbf ignored");
}

}  // namespace
}  // namespace kx
