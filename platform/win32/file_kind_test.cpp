// Names that stand for a device on Windows: told apart from file names, and
// refused unopened by every opener of files.
#include "platform/win32/file_kind.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/append_file.h"
#include "platform/file_io.h"
#include "platform/file_lock.h"
#include "platform/record_file.h"
#include "tests/scratch_dir.h"

namespace kx::platform {
namespace {

using kx::testing::ListWorkingDirectory;
using kx::testing::ScratchDir;

// Both ways a name can lead to a device: what the system resolves it to,
// and the reserved names, in each of their forms, whether or not this
// system still takes that form for a device.
TEST(IsDeviceNameTest, TellsDeviceNamesFromFileNames) {
  struct Case {
    const wchar_t* path;
    bool device;
  };
  const Case cases[] = {
      {L"NUL", true},
      {L"con", true},
      {L"PRN", true},
      {L"aux", true},
      {L"nul.txt", true},
      {L"CON.ini", true},
      {L"lpt3.x.y", true},
      {L"COM1", true},
      {L"com9.log", true},
      {L"COM1 .log", true},
      {L"NUL  ", true},
      {L"COM\u00B9", true},
      {L"lpt\u00B3.log", true},
      {L"CONIN$", true},
      {L"conout$.txt", true},
      {L"folder\\aux.log", true},
      {L"folder/NUL", true},
      {L"C:NUL", true},
      {L"C:\\folder\\com2.ini", true},
      {L"\\\\.\\COM1", true},
      {L"//./COM1", true},
      {L"\\\\.\\pipe\\name", true},
      {L"\\\\?\\GLOBALROOT\\Device\\Null", true},
      {L"\\\\?\\C:\\folder\\NUL", true},
      {L"file.ini", false},
      {L"DERadori.ini", false},
      {L"CONSOLE", false},
      {L"CONIN", false},
      {L"NULL", false},
      {L"nul-file.txt", false},
      {L"COM10", false},
      {L"COMA.log", false},
      {L"LPT", false},
      {L"COM\u2074", false},
      {L"con.d\\file.ini", false},
      {L"folder\\my nul.txt", false},
      {L"C:\\folder\\file.ini", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(win32::IsDeviceName(c.path), c.device) << c.path;
  }
}

// A reserved name that the system may no longer resolve into a device is
// refused all the same, by every opener, and no file is made for it.
TEST(IsDeviceNameTest, EveryOpenerRefusesReservedNamesAndMakesNothing) {
  ScratchDir dir;
  ASSERT_TRUE(std::filesystem::create_directory("folder"));
  SetFileRefusalSink([](const std::string&) {});
  const char* const names[] = {"nul.txt", "COM1 .log", "com\xC2\xB9.log", "CONOUT$",
                               "folder\\aux.jsonl"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    std::string cause;
    EXPECT_EQ(AppendFile::Open(name, cause), nullptr);
    EXPECT_EQ(cause, "it is a device, not a regular file");
    EXPECT_EQ(ProbeRecordFile(name).problem, AppendProblem::kNotRegular);
    EXPECT_EQ(AppendRecordLine(name, "{}").problem, AppendProblem::kNotRegular);
    std::string text;
    EXPECT_EQ(ReadRecordFile(name, text).problem, FileProblem::kNotRegular);
    std::vector<std::uint8_t> bytes;
    const FileStatus read = ReadWholeFile(name, bytes);
    EXPECT_EQ(read.problem, FileProblem::kNotRegular);
    EXPECT_EQ(read.type, FileType::kCharacterDevice);
    EXPECT_EQ(AtomicReplaceFile(name, std::vector<std::uint8_t>{1, 2}).problem,
              FileProblem::kNotRegular);
    FileLock lock;
    EXPECT_EQ(lock.Acquire(name), FileLockStatus::kNotRegular);
  }
  SetFileRefusalSink(nullptr);
  EXPECT_EQ(ListWorkingDirectory(), std::vector<std::string>{"folder"});
  EXPECT_TRUE(std::filesystem::is_empty("folder"));
}

}  // namespace
}  // namespace kx::platform
