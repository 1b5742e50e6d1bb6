// For the tests of the simulated board through its C ABI: the events a
// camera sends, bounded calls, component images, and the fixture whose board
// file lives in a scratch folder named by KXSIM_BOARD.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "camera/cam_driver.h"
#include "platform/bounded_string.h"
#include "platform/environment.h"
#include "platform/private_profile.h"
#include "platform/testing/system_ini.h"
#include "tests/scratch_dir.h"

namespace kx::sim::testing {

using namespace std::chrono_literals;
using kx::platform::GetPrivateProfileString;
using kx::platform::WritePrivateProfileString;
using kx::testing::CaptureCommand;
using kx::testing::FileExists;
using kx::testing::ReadFileBytes;
using kx::testing::ScratchDir;
using kx::testing::SourceDir;
using kx::testing::WriteFileText;
using ::testing::HasSubstr;

// Generous: sanitizer builds on a loaded machine are slow, and nothing here
// should take more than a fraction of a second.
constexpr auto kPatience = 20s;
// How long a test watches for events that must not come.
constexpr auto kQuietSpell = 200ms;

// One board, no delay, versions older than the samples.
constexpr const char* kOneBoard =
    "[Driver]\n"
    "DelayMs=0\n"
    "StepPercent=10\n"
    "\n"
    "[Boards]\n"
    "Board1=KX58-0001\n"
    "\n"
    "[Board KX58-0001]\n"
    "Version3=V01.01.00\n"
    "Version5=V01.01.00\n"
    "Version9=V01.00.00\n";

struct Event {
  int32_t type;
  int32_t value;
  int32_t status;
  bool operator==(const Event&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Event& event) {
  return out << "(" << event.type << "," << event.value << "," << event.status << ")";
}

// How an event arrived: the arguments the event itself does not carry.
struct Delivery {
  int32_t reserved1;
  int32_t reserved2;
  void* context;
  std::thread::id thread;
};

// The events of a camera, taken from whichever thread calls back.
class EventLog {
 public:
  static void Callback(int32_t reserved1, int32_t type, int32_t value, int32_t reserved2,
                       int32_t status, void* context) {
    auto* log = static_cast<EventLog*>(context);
    {
      std::lock_guard lock(log->mutex_);
      log->events_.push_back({type, value, status});
      log->deliveries_.push_back({reserved1, reserved2, context, std::this_thread::get_id()});
    }
    log->arrived_.notify_all();
  }

  // The events once `count` have come, or all that came within kPatience.
  std::vector<Event> WaitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, kPatience, [&] { return events_.size() >= count; });
    return events_;
  }

  std::vector<Event> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

  std::vector<Delivery> deliveries() {
    std::lock_guard lock(mutex_);
    return deliveries_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Event> events_;
  std::vector<Delivery> deliveries_;
};

// Runs `call` on a thread of its own and gives it kPatience to return. A call
// that hangs would hang the test for good, so the program ends instead.
template <typename Call>
inline auto Bounded(Call call) {
  auto future = std::async(std::launch::async, call);
  if (future.wait_for(kPatience) != std::future_status::ready) {
    std::fprintf(stderr, "a call into the simulated board did not return\n");
    std::_Exit(1);
  }
  return future.get();
}

inline std::vector<Event> Progress(int32_t step = 10) {
  std::vector<Event> events;
  for (int32_t value = step; value < 100; value += step) events.push_back({17, value, 0});
  events.push_back({17, 100, 0});
  return events;
}

inline std::vector<Event> Join(std::initializer_list<std::vector<Event>> parts) {
  std::vector<Event> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline std::vector<uint8_t> Bytes(std::string_view text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// An image of `size` filler bytes with `insert` placed at offset 64.
inline std::vector<uint8_t> ImageWith(std::string_view insert, std::size_t size = 512) {
  std::vector<uint8_t> image(size);
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(0x80 + i % 97);
  std::copy(insert.begin(), insert.end(), image.begin() + 64);
  return image;
}

inline std::string Marker(std::string_view version) {
  return std::string("KXVERSION=").append(version).append(1, '\0');
}

inline CamComponentImage Descriptor(int32_t kind, const std::vector<uint8_t>& bytes) {
  CamComponentImage image{};
  std::memcpy(image.tag, "ZEBA", 4);
  image.kind = kind;
  image.size = static_cast<uint32_t>(bytes.size());
  image.data = bytes.data();
  return image;
}

inline std::string Version(CAM_HANDLE camera, int32_t kind) {
  char buffer[CAM_VERSION_BUFFER_SIZE];
  std::memset(buffer, '#', sizeof buffer);
  if (CAM_GetVersionEx(camera, 1, kind, buffer) == 0) return "<failed>";
  return std::string(kx::platform::BoundedText(buffer, sizeof buffer));
}

inline std::optional<int32_t> LastError(CAM_HANDLE camera) {
  int32_t code = -7;
  if (CAM_GetLastErrorEx(camera, 1, &code) == 0) return std::nullopt;
  return code;
}

class SimBoardTest : public ::testing::Test {
 protected:
  SimBoardTest() : boardPath_(scratch_.path() + "/board.ini") {
    kx::platform::SetEnvironmentVariable("KXSIM_BOARD", boardPath_);
  }

  ~SimBoardTest() override {
    for (CAM_HANDLE camera : cameras_) CAM_DeleteCameraEx(camera, 1);
    kx::platform::SetEnvironmentVariable("KXSIM_BOARD", std::nullopt);
  }

  void WriteBoard(const std::string& text) { WriteFileText(boardPath_, text); }

  void Set(const std::string& section, const std::string& key, const std::string& value) {
    ASSERT_TRUE(WritePrivateProfileString(section, key, value, boardPath_));
  }

  std::string Get(const std::string& section, const std::string& key) {
    return GetPrivateProfileString(section, key, "<missing>", boardPath_);
  }

  // A camera of `id` that reports to log_, or 0.
  CAM_HANDLE Open(const char* id = "KX58-0001") {
    CAM_HANDLE camera = CAM_CreateCameraEx(id, 1);
    if (camera != 0) {
      cameras_.push_back(camera);
      CAM_RegisterCallbackEx(camera, &EventLog::Callback, &log_);
    }
    return camera;
  }

  void Delete(CAM_HANDLE camera) {
    EXPECT_EQ(Bounded([camera] { return CAM_DeleteCameraEx(camera, 1); }), 1);
    cameras_.erase(std::remove(cameras_.begin(), cameras_.end(), camera), cameras_.end());
  }

  int32_t Update(CAM_HANDLE camera, int32_t kind, const std::vector<uint8_t>& bytes) {
    CamComponentImage image = Descriptor(kind, bytes);
    return CAM_EST_UpdateEx(camera, 0, &image);
  }

  // Updates one component and waits for its last event; false when the
  // update was refused or 100 never came.
  bool UpdateAndWait(CAM_HANDLE camera, int32_t kind, const std::vector<uint8_t>& bytes) {
    std::size_t before = log_.events().size();
    if (Update(camera, kind, bytes) == 0) return false;
    auto events = log_.WaitFor(before + 12);
    return events.size() == before + 12 && events.back() == Event{17, 100, 0};
  }

  // The board file as an outside judge reads it, a "section<TAB>key<TAB>
  // value" line for each key: Python's configparser, or where the system
  // reads INI files itself (Windows) its own profile functions.
  std::string JudgedBoardFile() {
    if (const auto system = kx::testing::SystemIniEntries(boardPath_)) {
      std::string entries;
      for (const auto& entry : *system) {
        entries += entry.section + "\t" + entry.key + "\t" + entry.value + "\n";
      }
      return entries;
    }
    int status = -1;
    std::string entries = CaptureCommand(
        "python3 '" + SourceDir() + "/tests/ini_judge.py' read '" + boardPath_ + "'", &status);
    EXPECT_EQ(status, 0) << "configparser rejects the board file";
    return entries;
  }

  ScratchDir scratch_;
  std::string boardPath_;
  EventLog log_;
  std::vector<CAM_HANDLE> cameras_;
};

const std::vector<Event> kStart = {{14, 0, 0}, {15, 0, 0}};

}  // namespace kx::sim::testing
