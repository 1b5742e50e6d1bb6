// What the whole-file read and the atomic replacement do with what Windows
// puts at a name: device names, folders, links, access lists, attributes,
// and writers that die or still work.
#include "platform/file_io.h"

#include "platform/win32/windows_api.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "platform/environment.h"
#include "platform/system_error.h"
#include "platform/testing/win32/child_role.h"
#include "platform/testing/win32/file_setup.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/utf16.h"
#include "tests/scratch_dir.h"

namespace kx::platform {
namespace {

using kx::testing::ListWorkingDirectory;
using kx::testing::ReadFileBytes;
using kx::testing::ScratchDir;
using kx::testing::WriteFileBytes;
using kx::testing::WriteFileText;

std::vector<std::uint8_t> Pattern(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return bytes;
}

class RefusalsHeard {
 public:
  RefusalsHeard() {
    Heard().clear();
    SetFileRefusalSink([](const std::string& message) { Heard().push_back(message); });
  }
  ~RefusalsHeard() { SetFileRefusalSink(nullptr); }
  const std::vector<std::string>& messages() const { return Heard(); }

 private:
  static std::vector<std::string>& Heard() {
    static std::vector<std::string> heard;
    return heard;
  }
};

// A device is refused by its name, never opened: opening some acts on them.
TEST(ReadOnlyFileWindowsTest, ReadsRegularFilesOnlyAndSaysWhy) {
  ScratchDir dir;
  WriteFileBytes("file", Pattern(100));
  WriteFileBytes("\xE6\x97\xA5\xE6\x9C\xAC.ini", Pattern(100));  // a name beyond ASCII
  std::filesystem::create_directory("folder");
  struct Case {
    const char* name;
    FileProblem problem;
    const char* message;  // what the user is told; "" nothing
  };
  const Case cases[] = {
      {"file", FileProblem::kNone, ""},
      {"\xE6\x97\xA5\xE6\x9C\xAC.ini", FileProblem::kNone, ""},
      {"missing", FileProblem::kNotFound, ""},
      {"file\\below", FileProblem::kNotFound, ""},
      {"folder", FileProblem::kNotRegular, "folder: not a regular file but a folder; not read"},
      {"NUL", FileProblem::kNotRegular, "NUL: not a regular file but a character device; not read"},
      {"\\\\.\\NUL", FileProblem::kNotRegular,
       "\\\\.\\NUL: not a regular file but a character device; not read"},
      {"CON", FileProblem::kNotRegular, "CON: not a regular file but a character device; not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefusalsHeard heard;
    std::vector<std::uint8_t> whole;
    std::vector<std::uint8_t> part(10);
    const FileStatus a = ReadWholeFile(c.name, whole);
    const FileStatus b = ReadFileExactly(c.name, part.data(), part.size());
    EXPECT_EQ(a.problem, c.problem);
    EXPECT_EQ(b.problem, c.problem);
    if (a) {
      EXPECT_EQ(whole, Pattern(100));
      EXPECT_EQ(part, Pattern(10));
    }
    const std::vector<std::string> told =
        *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{};
    EXPECT_EQ(heard.messages(), told);
  }
}

TEST(ReadOnlyFileWindowsTest, AFileNoOneMayReadIsRefusedForPermission) {
  if (testing::PermissionsAreIgnored()) {
    GTEST_SKIP() << "this process reads files whatever their access list (root under Wine)";
  }
  ScratchDir dir;
  ASSERT_TRUE(testing::MakeFileWithAccess(dir.path() + "\\locked", "D:P(A;;FA;;;SY)", "x"));
  RefusalsHeard heard;
  std::vector<std::uint8_t> whole;
  EXPECT_EQ(ReadWholeFile("locked", whole).problem, FileProblem::kPermission);
  EXPECT_EQ(heard.messages(), std::vector<std::string>{"locked: permission denied; not read"});
}

// A link to a file is read through, as on POSIX; a link to a folder is
// not a file.
TEST(ReadOnlyFileWindowsTest, LinksAreFollowed) {
  ScratchDir dir;
  WriteFileBytes("file", Pattern(20));
  std::filesystem::create_directory("folder");
  const testing::SymbolicLink fileLinkMade(dir.path() + "\\file", "link", false);
  const bool fileLink = fileLinkMade.made();
  const testing::SymbolicLink folderLinkMade(dir.path() + "\\folder", "folder-link", true);
  const bool folderLink = folderLinkMade.made();
  if (!fileLink && !folderLink) GTEST_SKIP() << "this system makes no symbolic links here";
  std::vector<std::uint8_t> whole;
  if (fileLink) {
    ASSERT_TRUE(ReadWholeFile("link", whole));
    EXPECT_EQ(whole, Pattern(20));
  }
  if (folderLink) {
    EXPECT_EQ(ReadWholeFile("folder-link", whole).problem, FileProblem::kNotRegular);
  }
}

// The replacement keeps what the user gave the old file: its access list
// and its hidden attribute (the read-only one would keep it from being
// replaced at all).
TEST(AtomicReplaceFileWindowsTest, KeepsTheAccessListAndAttributes) {
  ScratchDir dir;
  ASSERT_TRUE(
      testing::MakeFileWithAccess(dir.path() + "\\pkg", "D:P(A;;FA;;;SY)(A;;FA;;;ME)", "old"));
  const std::optional<std::string> before = testing::AccessListOf("pkg");
  ASSERT_TRUE(before);
  const std::wstring name = Utf8ToUtf16(dir.path() + "\\pkg");
  ASSERT_TRUE(::SetFileAttributesW(name.c_str(), FILE_ATTRIBUTE_HIDDEN));
  const bool hidden = (::GetFileAttributesW(name.c_str()) & FILE_ATTRIBUTE_HIDDEN) != 0;

  ASSERT_TRUE(AtomicReplaceFile("pkg", Pattern(70000)));
  EXPECT_EQ(ReadFileBytes("pkg"), Pattern(70000));
  EXPECT_EQ(testing::AccessListOf("pkg"), before);
  if (hidden) {
    EXPECT_NE(::GetFileAttributesW(name.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  }
  EXPECT_EQ(ListWorkingDirectory(), std::vector<std::string>{"pkg"});
}

// The rename would put a regular file in the place of whatever has the name.
TEST(AtomicReplaceFileWindowsTest, RefusesToReplaceWhatIsNotARegularFile) {
  ScratchDir dir;
  std::filesystem::create_directory("folder");
  std::filesystem::create_directory("target");
  const testing::SymbolicLink folderLinkMade(dir.path() + "\\target", "folder-link", true);
  const bool folderLink = folderLinkMade.made();
  std::vector<std::string> names = {"folder", "NUL"};
  if (folderLink) names.push_back("folder-link");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    RefusalsHeard heard;
    EXPECT_EQ(AtomicReplaceFile(name, Pattern(10)).problem, FileProblem::kNotRegular);
    ASSERT_EQ(heard.messages().size(), 1u);
    EXPECT_EQ(heard.messages()[0].rfind(name + ": not a regular file", 0), 0u);
  }
  EXPECT_TRUE(std::filesystem::is_directory("folder"));
  std::vector<std::string> left = {"folder", "target"};
  if (folderLink) left.insert(left.begin() + 1, "folder-link");
  EXPECT_EQ(ListWorkingDirectory(), left);
}

// A reader that holds the old file open may keep Windows from replacing it
// (older systems refuse the rename until it closes). Either way the name
// holds a whole file and no temporary file is left.
TEST(AtomicReplaceFileWindowsTest, AReaderHoldingTheOldFileNeverBreaksIt) {
  ScratchDir dir;
  WriteFileBytes("pkg", Pattern(33));
  {
    ReadOnlyFile reader("pkg");
    ASSERT_TRUE(reader.IsOpen());
    const FileStatus replaced = AtomicReplaceFile("pkg", Pattern(70000));
    EXPECT_EQ(ReadFileBytes("pkg"), replaced ? Pattern(70000) : Pattern(33));
    EXPECT_EQ(ListWorkingDirectory(), std::vector<std::string>{"pkg"});
  }
  ASSERT_TRUE(AtomicReplaceFile("pkg", Pattern(12)));
  EXPECT_EQ(ReadFileBytes("pkg"), Pattern(12));
}

// ---------------------------------------------------------------- temporary files

std::vector<std::string> TemporaryFiles() {
  std::vector<std::string> names;
  for (const std::string& name : ListWorkingDirectory()) {
    if (name.rfind("pkg.tmp-", 0) == 0) names.push_back(name);
  }
  return names;
}

// Named events that a writer in a child process and the test share: the
// writer sets "ready" in the middle of its temporary file and waits for "go".
constexpr const char* kReadyVariable = "KX_TEST_READY_EVENT";
constexpr const char* kGoVariable = "KX_TEST_GO_EVENT";

win32::UniqueHandle NamedEvent(const std::string& name) {
  return win32::UniqueHandle(::CreateEventW(nullptr, TRUE, FALSE, Utf8ToUtf16(name).c_str()));
}

// The writer's stand-in for the system's write: a part goes down, then it
// tells `ready` and waits for `go`.
WriteFunction PausingWrite(HANDLE ready, HANDLE go) {
  return [ready, go, paused = false](const std::uint8_t* data, std::size_t size,
                                     const RawWrite& write) mutable -> WriteResult {
    const WriteResult n = write(data, std::min<std::size_t>(size, 4096));
    if (!paused) {
      paused = true;
      if (!::SetEvent(ready) || ::WaitForSingleObject(go, 60000) != WAIT_OBJECT_0) {
        return {0, DiskFullError()};
      }
    }
    return n;
  };
}

int PausedWriterRole() {
  const win32::UniqueHandle ready = NamedEvent(EnvironmentVariable(kReadyVariable).value_or(""));
  const win32::UniqueHandle go = NamedEvent(EnvironmentVariable(kGoVariable).value_or(""));
  if (!ready.valid() || !go.valid()) return 2;
  return AtomicReplaceFile("pkg", Pattern(70000), PausingWrite(ready.get(), go.get())) ? 0 : 1;
}

const testing::ChildRole kPausedWriter("paused-writer", PausedWriterRole);

struct WriterEvents {
  std::string readyName = "kx-test-ready-" + std::to_string(::GetCurrentProcessId());
  std::string goName = "kx-test-go-" + std::to_string(::GetCurrentProcessId());
  win32::UniqueHandle ready = NamedEvent(readyName);
  win32::UniqueHandle go = NamedEvent(goName);
  std::map<std::string, std::string> Environment() const {
    return {{kReadyVariable, readyName}, {kGoVariable, goName}};
  }
  bool AwaitPause() const { return ::WaitForSingleObject(ready.get(), 60000) == WAIT_OBJECT_0; }
};

// A writer killed in the middle leaves its temporary file; the next write
// of the same file finds it no longer held and removes it.
TEST(AtomicReplaceFileWindowsTest, NextWriteRemovesTheTemporaryFileOfAKilledWriter) {
  ScratchDir dir;
  WriteFileBytes("pkg", Pattern(33));
  WriterEvents events;
  ASSERT_TRUE(events.ready.valid() && events.go.valid());
  auto writer = testing::RoleChild::Start("paused-writer", events.Environment());
  ASSERT_TRUE(writer);
  ASSERT_TRUE(events.AwaitPause());
  ASSERT_EQ(TemporaryFiles().size(), 1u);
  writer->Kill();
  EXPECT_EQ(TemporaryFiles().size(), 1u);  // the killed writer's, for good without a sweep
  EXPECT_EQ(ReadFileBytes("pkg"), Pattern(33));

  ASSERT_TRUE(AtomicReplaceFile("pkg", Pattern(12)));
  EXPECT_EQ(ListWorkingDirectory(), std::vector<std::string>{"pkg"});
  EXPECT_EQ(ReadFileBytes("pkg"), Pattern(12));
}

// A writer still at work keeps its temporary file through another writer's
// sweep, in another process or in a thread of this one, and its rename
// lands afterwards.
TEST(AtomicReplaceFileWindowsTest, LiveWritersTemporaryFileSurvivesTheSweep) {
  for (bool inAThread : {false, true}) {
    SCOPED_TRACE(inAThread ? "thread" : "process");
    ScratchDir dir;
    WriteFileBytes("pkg", Pattern(33));
    WriterEvents events;
    ASSERT_TRUE(events.ready.valid() && events.go.valid());
    std::thread thread;
    bool threadWrote = false;
    std::unique_ptr<testing::RoleChild> child;
    if (inAThread) {
      thread = std::thread([&] {
        threadWrote = AtomicReplaceFile("pkg", Pattern(70000),
                                        PausingWrite(events.ready.get(), events.go.get()));
      });
    } else {
      child = testing::RoleChild::Start("paused-writer", events.Environment());
      ASSERT_TRUE(child);
    }
    ASSERT_TRUE(events.AwaitPause());
    const std::vector<std::string> live = TemporaryFiles();
    ASSERT_EQ(live.size(), 1u);

    EXPECT_EQ(RemoveStaleTemporaryFiles("pkg"), 0u);
    ASSERT_TRUE(AtomicReplaceFile("pkg", Pattern(12)));
    EXPECT_EQ(TemporaryFiles(), live);
    EXPECT_EQ(ReadFileBytes("pkg"), Pattern(12));

    ASSERT_TRUE(::SetEvent(events.go.get()));
    if (inAThread) {
      thread.join();
      EXPECT_TRUE(threadWrote);
    } else {
      EXPECT_EQ(child->Wait(), 0);
    }
    EXPECT_EQ(ListWorkingDirectory(), std::vector<std::string>{"pkg"});
    EXPECT_EQ(ReadFileBytes("pkg"), Pattern(70000));
  }
}

// The sweep takes only what a killed writer of this very file leaves:
// "<name>.tmp-" and six letters or digits, a plain file that nobody holds.
TEST(RemoveStaleTemporaryFilesWindowsTest, RemovesOnlyItsOwnStaleFiles) {
  ScratchDir dir;
  struct Case {
    const char* name;
    bool removed;
  };
  const Case files[] = {
      {"pkg.tmp-AbC123", true},   {"pkg.tmp-zz9900", true},  {"pkg.tmp-AbC12", false},
      {"pkg.tmp-AbC1234", false}, {"pkg.tmp-AbC-12", false}, {"other.tmp-AbC123", false},
      {"xpkg.tmp-AbC123", false}, {"pkg.tmp-Held00", false}, {"target", false},
  };
  for (const Case& c : files) WriteFileBytes(c.name, Pattern(5));
  std::filesystem::create_directory("pkg.tmp-Dir000");
  std::filesystem::create_directory("folder");
  const testing::SymbolicLink linkMade(dir.path() + "\\folder", "pkg.tmp-Link00", true);
  const bool link = linkMade.made();
  // Held open by someone (here: this test) as a live writer holds its file.
  win32::UniqueHandle held(::CreateFileW(L"pkg.tmp-Held00", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                         OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held.valid());

  std::vector<std::string> left = {"folder", "pkg.tmp-Dir000"};
  if (link) left.push_back("pkg.tmp-Link00");
  std::size_t removed = 0;
  for (const Case& c : files) {
    if (c.removed) {
      ++removed;
    } else {
      left.push_back(c.name);
    }
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(RemoveStaleTemporaryFiles("pkg"), removed);
  EXPECT_EQ(ListWorkingDirectory(), left);
}

}  // namespace
}  // namespace kx::platform
