// The simulated board on POSIX systems: the symbols its shared library
// exports, board files that FIFOs, folders and device links stand in for,
// and two processes updating one board file at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/process.h"
#include "platform/testing/posix/child_process.h"
#include "platform/testing/posix/file_mode.h"
#include "platform/testing/posix/file_status.h"
#include "platform/testing/posix/loaded_library.h"
#include "platform/testing/posix/non_regular_files.h"
#include "simboard/kxsim_test_support.h"

namespace {

using namespace kx::sim::testing;

// What stands at the board file's name, in a form a test can compare.
std::string FileKind(const std::string& path) {
  using Kind = kx::testing::FileKind;
  const std::optional<kx::testing::FileStatus> status = kx::testing::StatusOf(path);
  if (!status) return "missing";
  if (status->kind == Kind::kFifo) return "fifo";
  if (status->kind == Kind::kFolder) return "folder";
  if (status->kind == Kind::kSymbolicLink) return "link";
  return "file of " + std::to_string(status->size) + " bytes";
}

// The callback of a camera whose board file turns into a FIFO once the
// progress reaches `swapAt`.
struct FifoSwap {
  EventLog* log;
  std::string boardPath;
  int32_t swapAt;
  static void Callback(int32_t r1, int32_t type, int32_t value, int32_t r2, int32_t status,
                       void* context) {
    auto* swap = static_cast<FifoSwap*>(context);
    if (type == 17 && value == swap->swapAt) {
      const std::string fifo = swap->boardPath + ".fifo";
      if (!kx::testing::MakeFifo(fifo, 0600) ||
          std::rename(fifo.c_str(), swap->boardPath.c_str())) {
        std::fprintf(stderr, "cannot put a FIFO at the board file\n");
        std::_Exit(1);
      }
    }
    EventLog::Callback(r1, type, value, r2, status, swap->log);
  }
};

// One update run of a board as the updater makes it: the calls it records,
// the four components with versions of the board's own, then the delete
// that installs them. "" when all went as it should, else what did not.
std::string UpdateRun(const std::string& id, int board) {
  CAM_HANDLE camera = CAM_CreateCameraEx(id.c_str(), 1);
  if (camera == 0) return id + ": no camera";
  EventLog log;
  if (CAM_RegisterCallbackEx(camera, &EventLog::Callback, &log) != 1 ||
      CAM_SetTimeoutEx(camera, 1, 2500) != 1 || CAM_EST_SetBehaviorModeEx(camera, 1, 3, 0) != 1) {
    CAM_DeleteCameraEx(camera, 1);
    return id + ": a call was refused";
  }
  std::string problem;
  for (int32_t kind : {1, 2, 0, 3}) {
    const auto image =
        ImageWith(Marker("V0" + std::to_string(board) + ".0" + std::to_string(kind) + ".00"),
                  256 + 64 * static_cast<std::size_t>(board));
    CamComponentImage descriptor = Descriptor(kind, image);
    const std::size_t before = log.events().size();
    if (CAM_EST_UpdateEx(camera, 0, &descriptor) != 1) {
      problem = id + ": update refused";
      break;
    }
    const auto events = log.WaitFor(before + 12);
    if (events.size() != before + 12 || events.back() != Event{17, 100, 0}) {
      problem = id + ": no 100";
      break;
    }
  }
  if (CAM_DeleteCameraEx(camera, 1) != 1 && problem.empty()) problem = id + ": not deleted";
  return problem;
}

TEST(SimBoardLibrary, ExportsExactlyTheDriverFunctions) {
  const std::optional<std::string> library =
      kx::testing::LoadedFileHolding(reinterpret_cast<const void*>(&CAM_EnumCameraEx));
  ASSERT_TRUE(library.has_value());
  int status = -1;
  std::string listing = CaptureCommand("nm -D --defined-only '" + *library + "'", &status);
  ASSERT_EQ(status, 0);
  std::set<std::string> names;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    names.insert(line.substr(line.find_last_of(' ') + 1));
  }
  EXPECT_EQ(names, (std::set<std::string>{
                       "CAM_CreateCameraEx", "CAM_DeleteCameraEx", "CAM_EST_SetBehaviorModeEx",
                       "CAM_EST_UpdateEx", "CAM_EnumCameraEx", "CAM_GetLastErrorEx",
                       "CAM_GetVersionEx", "CAM_RegisterCallbackEx", "CAM_SetTimeoutEx"}));
}

// A board file that is there but is no board file: every call fails at once
// (none waits on a FIFO without a writer) with kCAM_API_LIB_INITIALIZE_ERROR,
// and nothing replaces what stands there.
TEST_F(SimBoardTest, FailsEveryCallAtOnceWhenTheBoardFileIsNoBoardFile) {
  struct Case {
    const char* name;
    void (*make)(const std::string& path);
  };
  const Case cases[] = {
      {"a FIFO", [](const std::string& path) { ASSERT_TRUE(kx::testing::MakeFifo(path, 0600)); }},
      {"a folder",
       [](const std::string& path) { ASSERT_TRUE(kx::testing::MakeFolder(path, 0700)); }},
      {"a link to a device",
       [](const std::string& path) {
         ASSERT_TRUE(kx::testing::MakeSymbolicLink("/dev/zero", path));
       }},
      {"a file over 64 MiB",
       [](const std::string& path) {
         WriteFileText(path, std::string(kOneBoard));
         std::error_code resized;  // sparse: costs no disk
         std::filesystem::resize_file(path, (std::uintmax_t{64} << 20) + 1, resized);
         ASSERT_FALSE(resized) << resized.message();
       }},
  };
  const auto image = ImageWith(Marker("V02.00.00"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBoard(kOneBoard);
    CAM_HANDLE camera = Open();
    ASSERT_NE(camera, 0);

    ASSERT_EQ(std::rename(boardPath_.c_str(), (boardPath_ + ".good").c_str()), 0);
    c.make(boardPath_);
    const std::string kind = FileKind(boardPath_);
    char slots[2][33] = {"__BOARD__", "#"};
    char* pointers[2] = {slots[0], slots[1]};
    EXPECT_EQ(Bounded([&] { return CAM_EnumCameraEx(1, pointers, 2, 33); }), 0);
    EXPECT_STREQ(slots[0], "__BOARD__");
    EXPECT_EQ(LastError(0), 5);
    EXPECT_EQ(Bounded([] { return CAM_CreateCameraEx("KX58-0001", 1); }), 0);
    EXPECT_EQ(LastError(0), 5);

    // The camera made before: each call that reads or records fails.
    struct Call {
      const char* name;
      int32_t (*call)(CAM_HANDLE, const std::vector<uint8_t>&);
    };
    const Call calls[] = {
        {"CAM_GetVersionEx",
         [](CAM_HANDLE h, const std::vector<uint8_t>&) {
           char buffer[CAM_VERSION_BUFFER_SIZE];
           return CAM_GetVersionEx(h, 1, 5, buffer);
         }},
        {"CAM_SetTimeoutEx",
         [](CAM_HANDLE h, const std::vector<uint8_t>&) { return CAM_SetTimeoutEx(h, 1, 2500); }},
        {"CAM_EST_SetBehaviorModeEx",
         [](CAM_HANDLE h, const std::vector<uint8_t>&) {
           return CAM_EST_SetBehaviorModeEx(h, 1, 3, 0);
         }},
        {"CAM_RegisterCallbackEx",
         [](CAM_HANDLE h, const std::vector<uint8_t>&) {
           return CAM_RegisterCallbackEx(h, nullptr, nullptr);
         }},
        {"CAM_EST_UpdateEx",
         [](CAM_HANDLE h, const std::vector<uint8_t>& bytes) {
           CamComponentImage d = Descriptor(0, bytes);
           return CAM_EST_UpdateEx(h, 0, &d);
         }},
    };
    for (const Call& call : calls) {
      SCOPED_TRACE(call.name);
      EXPECT_EQ(Bounded([&] { return call.call(camera, image); }), 0);
      EXPECT_EQ(LastError(camera), 5);
    }
    EXPECT_EQ(FileKind(boardPath_), kind) << "what stands there is left as it is";

    // Once the board file is back the camera goes on as before: the failed
    // calls registered no null callback and handed over no component.
    std::filesystem::remove_all(boardPath_);
    ASSERT_EQ(std::rename((boardPath_ + ".good").c_str(), boardPath_.c_str()), 0);
    EXPECT_EQ(Version(camera, 5), "V01.01.00");
    EXPECT_EQ(Get("Record", "BehaviorMode"), "<missing>");
    ASSERT_TRUE(UpdateAndWait(camera, 0, image));
    Delete(camera);
  }
}

TEST_F(SimBoardTest, AWriteTheBoardFileCannotTakeDoesNotComplete) {
  WriteBoard(kOneBoard);
  CAM_HANDLE camera = Open();
  ASSERT_NE(camera, 0);
  FifoSwap swap{&log_, boardPath_, 90};
  ASSERT_EQ(CAM_RegisterCallbackEx(camera, &FifoSwap::Callback, &swap), 1);
  const auto image = ImageWith(Marker("V02.00.00"));
  ASSERT_EQ(Update(camera, 0, image), 1);
  const auto expected = Join({kStart, Progress()});
  ASSERT_EQ(log_.WaitFor(expected.size() - 1).size(), expected.size() - 1);
  std::this_thread::sleep_for(kQuietSpell);
  EXPECT_EQ(log_.events(), std::vector<Event>(expected.begin(), expected.end() - 1))
      << "no 100 for a write that was not recorded";
  EXPECT_EQ(LastError(camera), 5);
  Delete(camera);
  EXPECT_EQ(FileKind(boardPath_), "fifo");
}

// Two processes, each with two cameras on threads of their own, update four
// boards of one board file at once: every change of the file is made under
// its lock on the file as it stands, so no process or thread loses another's
// write records or installed versions.
TEST_F(SimBoardTest, ConcurrentRunsOnOneBoardFileLoseNothing) {
  const std::vector<std::string> ids = {"KX58-0001", "KX58-0002", "KX58-0003", "KX58-0004"};
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::string text = "[Driver]\nDelayMs=0\n\n[Boards]\n";
    for (std::size_t i = 0; i < ids.size(); ++i) {
      text += "Board" + std::to_string(i + 1) + "=" + ids[i] + "\n";
    }
    WriteBoard(text);

    std::vector<kx::platform::ProcessId> children;
    for (int process = 0; process < 2; ++process) {
      const std::optional<kx::platform::ProcessId> child = kx::testing::StartChild([&] {
        std::string problems[2];
        std::thread threads[2];
        for (int t = 0; t < 2; ++t) {
          const int board = 2 * process + t;
          threads[t] =
              std::thread([&, t, board] { problems[t] = UpdateRun(ids[board], board + 1); });
        }
        for (auto& thread : threads) thread.join();
        for (const auto& problem : problems) {
          if (!problem.empty()) std::fprintf(stderr, "%s\n", problem.c_str());
        }
        return problems[0].empty() && problems[1].empty() ? 0 : 1;
      });
      ASSERT_TRUE(child.has_value());
      children.push_back(*child);
    }
    for (const kx::platform::ProcessId child : children) {
      const int status = kx::testing::WaitForChild(child);
      ASSERT_NE(status, -1) << "the child could not be waited for";
      EXPECT_EQ(status, 0) << "status " << status;
    }

    for (std::size_t i = 0; i < ids.size(); ++i) {
      SCOPED_TRACE(ids[i]);
      const std::string board = std::to_string(i + 1);
      const std::string written = "Written " + ids[i];
      EXPECT_EQ(Get(written, "Order"), "FPGA1,FPGA2,Firm(Appl),Firm(Boot)");
      for (const char* label : {"FPGA1", "FPGA2", "Firm(Appl)", "Firm(Boot)"}) {
        EXPECT_EQ(Get(written, std::string(label) + ".Size"), std::to_string(256 + 64 * (i + 1)));
        EXPECT_EQ(Get(written, std::string(label) + ".Digest").size(), 16u);
      }
      EXPECT_EQ(Get("Board " + ids[i], "Version3"), "V0" + board + ".02.00");
      EXPECT_EQ(Get("Board " + ids[i], "Version5"), "V0" + board + ".00.00");
      EXPECT_EQ(Get("Board " + ids[i], "Version9"), "V0" + board + ".03.00");
    }
    EXPECT_THAT(ids, ::testing::Contains(Get("Record", "CreatedBoard")));
    EXPECT_EQ(Get("Record", "BehaviorMode"), "3");
    if (HasFailure()) break;
  }
  JudgedBoardFile();
}

}  // namespace
