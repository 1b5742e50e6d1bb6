// Windows' own profile functions judge the files we read and write, as
// Python's configparser does on POSIX systems: the same scenarios, and what
// the system does with the forms a Windows editor saves.
#include "platform/private_profile.h"

#include "platform/win32/windows_api.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/system_profile.h"
#include "platform/testing/wine.h"
#include "tests/scratch_dir.h"

namespace kx::platform {
namespace {

using kx::testing::ReadFileBytes;
using kx::testing::ReadFileText;
using kx::testing::ScratchDir;
using kx::testing::WriteFileBytes;
using kx::testing::WriteFileText;

struct Entry {
  std::string section;
  std::string key;
  std::string value;
  bool operator==(const Entry&) const = default;
};

// Every entry of the file as the system lists and reads it, in file order.
std::vector<Entry> AsTheSystemReadsIt(const std::string& path) {
  std::vector<Entry> entries;
  for (const std::string& section : SystemProfileSectionNames(path)) {
    for (const std::string& key : SystemProfileKeyNames(section, path)) {
      entries.push_back({section, key, SystemProfileString(section, key, path).value_or("?")});
    }
  }
  return entries;
}

std::string Show(const std::vector<Entry>& entries) {
  std::string text;
  for (const Entry& e : entries) text += e.section + "\t" + e.key + "\t" + e.value + "\n";
  return text;
}

// The system reads what our writer wrote, from no file (CR LF) or from a
// hand-written LF file with comments and blank lines.
TEST(PrivateProfileSystemJudgeTest, TheSystemReadsWhatWeWrite) {
  const struct {
    const char* what;
    std::string start;
    bool handWritten;
  } starts[] = {
      {"no file", "", false},
      {"hand-written LF file",
       "; hand-written\n[Behavior]\nMode = 4\n\n; retries follow\n[Other]\nName = x\n\n", true},
  };
  const std::vector<Entry> writes = {
      {"NumOfRetryPackets", "FPGA1", "0"},       {"NumOfRetryPackets", "FPGA2", "0"},
      {"NumOfRetryPackets", "Firm(Appl)", "0"},  {"NumOfRetryPackets", "Firm(Boot)", "0"},
      {"NumOfRetryPackets", "FPGA2", "2"},       {"Behavior", "Mode", "3"},
      {"Behavior", "Extra", "a b;c #d %e"},      {"Other", "Name", "x y"},
      {"numofretrypackets", "firm(boot)", "-1"},
  };
  for (const auto& start : starts) {
    SCOPED_TRACE(start.what);
    ScratchDir dir;
    if (!start.start.empty()) WriteFileText("DERadori.ini", start.start);
    for (const Entry& w : writes) {
      ASSERT_TRUE(WritePrivateProfileString(w.section, w.key, w.value, "DERadori.ini")) << w.key;
    }
    std::vector<Entry> expected = {
        {"Behavior", "Mode", "3"},
        {"Behavior", "Extra", "a b;c #d %e"},
        {"Other", "Name", "x y"},
        {"NumOfRetryPackets", "FPGA1", "0"},
        {"NumOfRetryPackets", "FPGA2", "2"},
        {"NumOfRetryPackets", "Firm(Appl)", "0"},
        {"NumOfRetryPackets", "Firm(Boot)", "-1"},
    };
    if (!start.handWritten) {  // written from nothing: the retry section comes first
      expected = {expected[3], expected[4], expected[5], expected[6],
                  expected[0], expected[1], expected[2]};
    }
    EXPECT_EQ(AsTheSystemReadsIt("DERadori.ini"), expected)
        << Show(AsTheSystemReadsIt("DERadori.ini")) << ReadFileText("DERadori.ini");
    EXPECT_EQ(SystemProfileInt("NumOfRetryPackets", "Firm(Boot)", 0, "DERadori.ini"), 4294967295u);
  }
}

// The other way round: what the system writes reads right with ours, and
// after our edits the system still reads it as we meant.
TEST(PrivateProfileSystemJudgeTest, WeReadAndEditWhatTheSystemWrites) {
  ScratchDir dir;
  const std::vector<Entry> entries = {
      {"Behavior", "Mode", "2"},
      {"NumOfRetryPackets", "FPGA1", "7"},
      {"NumOfRetryPackets", "Firm(Appl)", "x = y"},
  };
  for (const Entry& e : entries) {
    ASSERT_TRUE(SystemWriteProfileString(e.section, e.key, e.value, "sys.ini")) << e.key;
  }
  for (const Entry& e : entries) {
    EXPECT_EQ(GetPrivateProfileString(e.section, e.key, "missing", "sys.ini"), e.value) << e.key;
  }
  EXPECT_EQ(GetPrivateProfileInt("behavior", "mode", 0, "sys.ini"), 2u);

  ASSERT_TRUE(WritePrivateProfileString("Behavior", "Mode", "4", "sys.ini"));
  ASSERT_TRUE(WritePrivateProfileString("Behavior", "New", "1", "sys.ini"));
  ASSERT_TRUE(WritePrivateProfileString("NumOfRetryPackets", "FPGA1", "8", "sys.ini"));
  ASSERT_TRUE(WritePrivateProfileString("Last", "k", "v", "sys.ini"));
  EXPECT_EQ(AsTheSystemReadsIt("sys.ini"), (std::vector<Entry>{
                                               {"Behavior", "Mode", "4"},
                                               {"Behavior", "New", "1"},
                                               {"NumOfRetryPackets", "FPGA1", "8"},
                                               {"NumOfRetryPackets", "Firm(Appl)", "x = y"},
                                               {"Last", "k", "v"},
                                           }))
      << ReadFileText("sys.ini");
}

std::vector<std::uint8_t> Bytes(std::string_view text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::vector<std::uint8_t> Utf16(std::string_view ascii, bool bigEndian) {
  std::vector<std::uint8_t> bytes = bigEndian ? Bytes("\xFE\xFF") : Bytes("\xFF\xFE");
  for (char c : ascii) {
    bytes.push_back(bigEndian ? 0 : static_cast<std::uint8_t>(c));
    bytes.push_back(bigEndian ? static_cast<std::uint8_t>(c) : 0);
  }
  return bytes;
}

// A Japanese value in each form a Windows editor saves: the system reads
// what we wrote and we read what the system wrote, the form kept both ways.
// A file without a mark is where the two part: ours takes its bytes as
// UTF-8, the system as the ANSI code page.
TEST(PrivateProfileSystemJudgeTest, EachFormOfTheFileBothWays) {
  const std::string japanese = "\xE6\x97\xA5\xE6\x9C\xAC";
  const struct {
    const char* what;
    std::vector<std::uint8_t> start;
  } forms[] = {
      {"UTF-8 with a mark", Bytes("\xEF\xBB\xBF[A]\r\nx=1\r\n")},
      {"UTF-16 little-endian", Utf16("[A]\r\nx=1\r\n", false)},
      {"UTF-16 big-endian", Utf16("[A]\r\nx=1\r\n", true)},
  };
  ScratchDir dir;
  for (const auto& form : forms) {
    SCOPED_TRACE(form.what);
    WriteFileBytes("ours.ini", form.start);
    WriteFileBytes("system.ini", form.start);
    ASSERT_TRUE(WritePrivateProfileString("A", "j", japanese, "ours.ini"));
    ASSERT_TRUE(SystemWriteProfileString("A", "j", japanese, "system.ini"));
    EXPECT_EQ(SystemProfileString("A", "j", "ours.ini"), japanese);
    EXPECT_EQ(GetPrivateProfileString("A", "j", "", "system.ini"), japanese);
    EXPECT_EQ(ReadFileBytes("ours.ini"), ReadFileBytes("system.ini"));
  }
  WriteFileText("plain.ini", "[A]\r\nx=1\r\n");
  ASSERT_TRUE(WritePrivateProfileString("A", "j", japanese, "plain.ini"));
  EXPECT_EQ(SystemProfileString("A", "x", "plain.ini"), "1");
  if (::GetACP() != CP_UTF8) {
    EXPECT_NE(SystemProfileString("A", "j", "plain.ini"), japanese)
        << "the system reads a file without a mark in the ANSI code page " << ::GetACP();
  }
}

// The system writes the file where it stands: a second name of it sees the
// new contents at once (and a reader may see half of them). Ours puts a new
// file in its place by renaming, so the old one stays whole under its other
// name.
TEST(PrivateProfileSystemJudgeTest, TheSystemWritesInPlaceOursReplaces) {
  ScratchDir dir;
  WriteFileText("system.ini", "[A]\r\nk=1\r\n");
  WriteFileText("ours.ini", "[A]\r\nk=1\r\n");
  std::filesystem::create_hard_link("system.ini", "system-link");
  std::filesystem::create_hard_link("ours.ini", "ours-link");
  ASSERT_TRUE(SystemWriteProfileString("A", "k", "2", "system.ini"));
  ASSERT_TRUE(WritePrivateProfileString("A", "k", "2", "ours.ini"));
  EXPECT_EQ(ReadFileText("system-link"), "[A]\r\nk=2\r\n");
  EXPECT_EQ(ReadFileText("ours-link"), "[A]\r\nk=1\r\n");
  EXPECT_EQ(ReadFileText("ours.ini"), "[A]\r\nk=2\r\n");
}

// What ours refuses to write, the system writes as it is given, and the
// file then holds other lines than the one meant: a value with a line end
// brings in a section of its own, a key starting with '[' reads back as a
// section, a key with '=' as another key.
TEST(PrivateProfileSystemJudgeTest, WhatOursRefusesBreaksTheSystemsFile) {
  const struct {
    const char* what;
    const char* key;
    const char* value;
    const char* brokenSection;  // a section that the system's file gains, or ""
  } cases[] = {
      {"LF in value", "k", "a\r\n[X]", "X"},
      {"key that reads as a section", "[Y]", "v", "Y"},
      {"'=' in key", "a=b", "v", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    WriteFileText("ours.ini", "[S]\r\nk=1\r\n");
    WriteFileText("system.ini", "[S]\r\nk=1\r\n");
    EXPECT_FALSE(WritePrivateProfileString("S", c.key, c.value, "ours.ini"));
    EXPECT_EQ(ReadFileText("ours.ini"), "[S]\r\nk=1\r\n");
    if (!SystemWriteProfileString("S", c.key, c.value, "system.ini")) continue;  // refused too
    EXPECT_NE(SystemProfileString("S", c.key, "system.ini"), std::optional<std::string>(c.value));
    if (*c.brokenSection) {
      const std::vector<std::string> sections = SystemProfileSectionNames("system.ini");
      EXPECT_EQ(sections.size(), 2u) << ReadFileText("system.ini");
    }
  }
}

}  // namespace
}  // namespace kx::platform
