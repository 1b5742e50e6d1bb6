// The simulated board through its C ABI, as the updater's loader sees it:
// each test works in a scratch folder with KXSIM_BOARD naming a board file
// there, and collects the events on the board's own thread.
#include "camera/cam_driver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/testing/memory.h"
#include "simboard/kxsim_test_support.h"

namespace {

using namespace kx::sim::testing;

// Runs twice: once with KXSIM_BOARD naming the fixture's file, and once with it unset. With it
// unset, BoardFilePath falls back to the relative name kxsim-board.ini. In both runs the file must
// be missing beforehand and be written as the default board by the first CAM_EnumCameraEx, which
// calls BoardFile::Load.
TEST_F(SimBoardTest, CreatesTheDefaultBoardWhereNoBoardFileIs) {
  struct Where {
    bool environment;
    std::string file;
  };
  for (const Where& where : {Where{true, boardPath_}, Where{false, "kxsim-board.ini"}}) {
    SCOPED_TRACE(where.file);
    // BoardFilePath treats an unset variable like an empty one and takes the default name, so the
    // board file lands in the working folder.
    if (!where.environment) kx::platform::SetEnvironmentVariable("KXSIM_BOARD", std::nullopt);
    ASSERT_FALSE(FileExists(where.file));

    // Ten slots of 33 bytes. The default board lists one id, so count is 1. Since 1 < 10, slot 1
    // gets the empty terminator. Both slots start with other text so each write shows.
    char slots[10][33];
    char* pointers[10];
    for (int i = 0; i < 10; ++i) pointers[i] = slots[i];
    std::strcpy(slots[0], "__BOARD__");
    std::strcpy(slots[1], "stale");
    ASSERT_EQ(CAM_EnumCameraEx(1, pointers, 10, 33), 1);
    EXPECT_STREQ(slots[0], "KX58-0001");
    EXPECT_STREQ(slots[1], "");
    // Load writes a missing file only after taking both the in-process lock and the file lock, and
    // only if a second read still finds it missing.
    ASSERT_TRUE(FileExists(where.file));

    // From here on the fixture's helpers read the file just created; its entries are matched as
    // tab-separated section, key and value lines.
    boardPath_ = where.file;
    std::string entries = JudgedBoardFile();
    EXPECT_THAT(entries, HasSubstr("Boards\tBoard1\tKX58-0001\n"));
    EXPECT_THAT(entries, HasSubstr("Board KX58-0001\tVersion3\tV01.01.00\n"));

    CAM_HANDLE camera = Open();
    ASSERT_NE(camera, 0);
    EXPECT_EQ(LastError(camera), 0);
    // Kinds 3 and 5 come from the default board's [Board KX58-0001] section; kind 9 reads
    // V01.00.00, which is also what DefaultVersion gives for kind 9.
    EXPECT_EQ(Version(camera, 3), "V01.01.00");
    EXPECT_EQ(Version(camera, 5), "V01.01.00");
    EXPECT_EQ(Version(camera, 9), "V01.00.00");
    // The default board sets VersionError=0, so reading the versions leaves the last error at 0.
    EXPECT_EQ(LastError(camera), 0);
    Delete(camera);
  }
}

TEST_F(SimBoardTest, EnumeratesIntoTheSlotsGivenAndNeverBeyond) {
  // nullopt: the slot must be as it was before the call.
  using Slots = std::vector<std::optional<std::string>>;
  // One enumeration: `boards` become Board1, Board2, … in order, `fails` sets EnumFails, and
  // `slots` holds one expectation per slot, slotCount of them.
  struct Case {
    const char* name;
    std::vector<std::string> boards;
    bool fails;
    int32_t slotCount;
    int32_t slotSize;
    int32_t result;
    Slots slots;
  };
  // The ids KX58-0011 to KX58-0022: twelve, more than the ten one enumeration reports
  // (kMaxBoards).
  std::vector<std::string> twelve;
  for (int i = 1; i <= 12; ++i) twelve.push_back("KX58-00" + std::to_string(10 + i));
  const std::string longest(32, 'K');
  // A nullopt that marks a slot the call must leave exactly as it was.
  const std::optional<std::string> kept;
  // Worked cases: with 10 slots and 12 boards, count = min(12, 10, 10) = 10 equals slotCount, so
  // there is no empty terminator. With slotSize 8, each id is cut to min(14, 7) = 7 bytes,
  // "KX58-00". A 32-character id in a 33-byte slot puts its terminator in the last byte.
  const Case cases[] = {
      {"several, in order, any model",
       {"KX58-0001", "ZX10-0001", "kx58-0003", "KX58-0002"},
       false,
       10,
       33,
       1,
       {"KX58-0001", "ZX10-0001", "kx58-0003", "KX58-0002", "", kept, kept, kept, kept, kept}},
      {"none", {}, false, 10, 33, 1, {"", kept, kept, kept, kept, kept, kept, kept, kept, kept}},
      {"failure touches nothing",
       {"KX58-0001"},
       true,
       10,
       33,
       0,
       {kept, kept, kept, kept, kept, kept, kept, kept, kept, kept}},
      {"ten slots, twelve boards: ten ids, no room for the empty one", twelve, false, 10, 33, 1,
       Slots(twelve.begin(), twelve.begin() + 10)},
      {"twelve slots, twelve boards: at most ten ids, then the empty one", twelve, false, 12, 33, 1,
       [&] {
         // count = min(12, 12, 10) = 10, below the 12 slots, so slot 10 gets the empty terminator
         // and slot 11 must stay untouched.
         Slots slots(twelve.begin(), twelve.begin() + 10);
         slots.push_back("");
         slots.push_back(kept);
         return slots;
       }()},
      {"fewer slots than boards",
       {"KX58-0001", "KX58-0002", "KX58-0003", "KX58-0004"},
       false,
       3,
       33,
       1,
       {"KX58-0001", "KX58-0002", "KX58-0003"}},
      {"short slots cut the ids", {"KX58-0001-LONG"}, false, 2, 8, 1, {"KX58-00", ""}},
      {"an id of 32 characters fills a slot of 33", {longest}, false, 2, 33, 1, {longest, ""}},
  };
  constexpr int32_t kGuard = 8;  // bytes after each slot that must stay as they were
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // EnumError=1000 is set as handle 0's error before EnumFails is checked, so a failing case can
    // read it back afterwards.
    std::string text =
        "[Driver]\nEnumFails=" + std::to_string(c.fails ? 1 : 0) + "\nEnumError=1000\n\n[Boards]\n";
    for (std::size_t i = 0; i < c.boards.size(); ++i) {
      text += "Board" + std::to_string(i + 1) + "=" + c.boards[i] + "\n";
    }
    WriteBoard(text);

    // Each slot owns a stride of slotSize plus kGuard bytes, so a write past the slot's end lands
    // in guard bytes compared against `before`.
    const int32_t stride = c.slotSize + kGuard;
    // One stride more than slotCount: a write to slots[slotCount], one past what the call was
    // given, is caught like any other stray write.
    std::vector<char> memory(static_cast<std::size_t>((c.slotCount + 1) * stride), '#');
    std::vector<char*> pointers;
    for (int32_t i = 0; i <= c.slotCount; ++i) pointers.push_back(memory.data() + i * stride);
    std::memcpy(pointers[0], "__BOARD__", 10);
    const std::vector<char> before = memory;

    ASSERT_EQ(CAM_EnumCameraEx(1, pointers.data(), c.slotCount, c.slotSize), c.result);
    // Guards the table itself: every case must list exactly slotCount expectations.
    ASSERT_EQ(c.slots.size(), static_cast<std::size_t>(c.slotCount));
    // Runs to slotCount inclusive; the extra slot always expects `kept`.
    for (int32_t i = 0; i <= c.slotCount; ++i) {
      SCOPED_TRACE("slot " + std::to_string(i));
      const char* slot = pointers[i];
      const char* was = before.data() + i * stride;
      const auto& expected = i < c.slotCount ? c.slots[static_cast<std::size_t>(i)] : kept;
      if (expected) {
        // A length below slotSize means a terminator was found inside the slot, as the assertion's
        // message states.
        std::size_t length =
            kx::platform::BoundedLength(slot, static_cast<std::size_t>(c.slotSize));
        ASSERT_LT(length, static_cast<std::size_t>(c.slotSize)) << "not terminated in the slot";
        EXPECT_EQ(std::string(slot, length), *expected);
        // Only the slot's own bytes may change; its guard bytes must match the copy taken before
        // the call.
        EXPECT_TRUE(std::equal(slot + c.slotSize, slot + stride, was + c.slotSize));
      } else {
        // A kept slot is compared over its whole stride, guard bytes included.
        EXPECT_TRUE(std::equal(slot, slot + stride, was));
      }
    }
    // With EnumFails set, the call returns 0 before looking at the slots, but handle 0's error
    // already holds EnumError.
    if (c.fails) {
      EXPECT_EQ(LastError(0), 1000);
    }
  }
}

TEST_F(SimBoardTest, ListsAndOpensTheBoardsOfALongList) {
  // Written last to first, each board with a state section: the numbers of
  // the keys give the order, not their place in the file.
  constexpr int kBoards = 20000;
  auto id = [](int n) { return "KX58-" + std::to_string(100000 + n); };
  // The last lines keep the [Boards] keys out of numeric order; BoardIds looks up Board1, Board2
  // and so on by key in the index, so the file order does not matter.
  std::string text = "[Driver]\nDelayMs=0\n\n[Boards]\n";
  for (int n = kBoards; n >= 1; --n) text += "Board" + std::to_string(n) + "=" + id(n) + "\n";
  text += "Board20002=" + id(20002) + "\n";  // after the gap: not listed
  // Each board's own section gives it a distinct Version5, V05.n, so a version read proves the
  // right section was found.
  for (int n = 1; n <= kBoards; ++n) {
    text += "\n[Board " + id(n) + "]\nVersion5=V05." + std::to_string(n) + "\n";
  }
  WriteBoard(text);

  // With 10 slots: ten ids and no room for the terminator. With 12 slots: still ten ids (the cap),
  // then the empty one in slot 10, and slot 11 left as '#'.
  for (int32_t slotCount : {10, 12}) {
    SCOPED_TRACE(slotCount);
    std::vector<std::string> slots(static_cast<std::size_t>(slotCount), std::string(33, '#'));
    std::vector<char*> pointers;
    for (auto& slot : slots) pointers.push_back(slot.data());
    ASSERT_EQ(Bounded([&] { return CAM_EnumCameraEx(1, pointers.data(), slotCount, 33); }), 1);
    for (int i = 0; i < slotCount; ++i) {
      const std::string got(pointers[static_cast<std::size_t>(i)]);
      if (i < 10) {
        EXPECT_EQ(got, id(i + 1));
      } else if (i == 10) {
        EXPECT_EQ(got, "") << "the empty one after the tenth";
      } else {
        EXPECT_EQ(slots[static_cast<std::size_t>(i)], std::string(33, '#')) << "slot " << i;
      }
    }
  }

  // The first, a middle and the last listed board. HasBoard walks Board1 onwards until it meets
  // the id, so the last one is found only after 20000 lookups.
  for (int n : {1, 9999, kBoards}) {
    SCOPED_TRACE(n);
    CAM_HANDLE camera = Open(id(n).c_str());
    ASSERT_NE(camera, 0);
    EXPECT_EQ(Version(camera, 5), "V05." + std::to_string(n));
    Delete(camera);
  }
  // HasBoard stops at the missing Board20001, so CAM_CreateCameraEx returns 0 and sets handle 0's
  // error to kInvalidCameraId, 12.
  EXPECT_EQ(Open(id(20002).c_str()), 0) << "a board after the first gap is not listed";
  EXPECT_EQ(LastError(0), 12);
}

TEST_F(SimBoardTest, ReportsTheErrorAfterCreatingTheCamera) {
  struct Setting {
    std::string section, key, value;
  };
  struct Case {
    const char* name;
    std::vector<Setting> settings;
    const char* id;
    bool created;
    std::optional<int32_t> error;  // nullopt: CAM_GetLastErrorEx fails
  };
  // CreateError and LastErrorFails are read through BoardInt: a nonempty value in the board's own
  // section wins, otherwise [Driver]'s value, otherwise 0. So 1002 beats 1001 only for KX58-0002.
  // HasBoard compares ids with ==, so a lower-case id is unknown.
  const Case cases[] = {
      {"no error", {}, "KX58-0001", true, 0},
      {"for all boards", {{"Driver", "CreateError", "1001"}}, "KX58-0001", true, 1001},
      {"a board's own",
       {{"Driver", "CreateError", "1001"}, {"Board KX58-0002", "CreateError", "1002"}},
       "KX58-0002",
       true,
       1002},
      {"another board's own does not count",
       {{"Driver", "CreateError", "1001"}, {"Board KX58-0002", "CreateError", "1002"}},
       "KX58-0001",
       true,
       1001},
      {"unknown board: no camera", {}, "KX58-9999", false, 12},
      {"empty id: no camera", {}, "", false, 12},
      {"ids match in letter case too", {}, "kx58-0001", false, 12},
      {"the error call fails",
       {{"Driver", "LastErrorFails", "1"}},
       "KX58-0001",
       true,
       std::nullopt},
      {"the error call fails for one board",
       {{"Board KX58-0002", "LastErrorFails", "1"}},
       "KX58-0002",
       true,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh board file with a second board, so no setting carries over
    // from an earlier case.
    WriteBoard(kOneBoard);
    Set("Boards", "Board2", "KX58-0002");
    for (const Setting& s : c.settings) Set(s.section, s.key, s.value);

    CAM_HANDLE camera = Open(c.id);
    EXPECT_EQ(camera != 0, c.created);
    // For a refused id the handle is 0, so this reads handle 0's error, which CAM_CreateCameraEx
    // set to 12.
    EXPECT_EQ(LastError(camera), c.error);
    // CreatedBoard is recorded before the HasBoard check, so unknown and empty ids are recorded
    // too.
    EXPECT_EQ(Get("Record", "CreatedBoard"), c.id);
    if (camera != 0) Delete(camera);
  }
}

TEST_F(SimBoardTest, ReadsEachBoardsVersionsAndTheErrorAfterThem) {
  WriteBoard(kOneBoard);
  Set("Boards", "Board2", "KX58-0002");
  Set("Board KX58-0002", "Version3", "V03.00.01");
  Set("Board KX58-0002", "Version5", "V03.00.02");
  Set("Board KX58-0002", "Version9", "V03.00.03");
  Set("Board KX58-0002", "VersionError", "145");
  Set("Board KX58-0001", "Version5", std::string(300, '5'));

  CAM_HANDLE first = Open("KX58-0001");
  CAM_HANDLE second = Open("KX58-0002");
  ASSERT_NE(first, 0);
  ASSERT_NE(second, 0);
  // The error right after creation is the CreateError (0 here); VersionError is set only by
  // CAM_GetVersionEx.
  EXPECT_EQ(LastError(second), 0) << "the version error comes with the version reads";
  EXPECT_EQ(Version(second, 3), "V03.00.01");
  EXPECT_EQ(Version(second, 5), "V03.00.02");
  EXPECT_EQ(Version(second, 9), "V03.00.03");
  // After the reads, KX58-0002's own VersionError of 145 is the last error.
  EXPECT_EQ(LastError(second), 145);

  EXPECT_EQ(Version(first, 3), "V01.01.00");
  // The copy takes at most CAM_VERSION_BUFFER_SIZE - 1 bytes: here min(300, 255) = 255, then the
  // terminator.
  EXPECT_EQ(Version(first, 5), std::string(255, '5')) << "cut to the 256-byte buffer";
  EXPECT_EQ(LastError(first), 0);
  // Kind 4 is none of the three kinds CAM_GetVersionEx accepts, so the call returns 0 with
  // kInvalidParam.
  EXPECT_EQ(Version(first, 4), "<failed>");
}

TEST_F(SimBoardTest, SendsAnUpdatesEventsInOrderFromItsOwnThread) {
  // Open comes from the fixture; the events below reach log_, so it registers a callback with the
  // log as its context.
  CAM_HANDLE camera = Open();  // the default board, with its default pacing
  ASSERT_NE(camera, 0);
  const auto image = ImageWith("");
  ASSERT_EQ(Update(camera, 1, image), 1);

  // Types 14 then 15, then the progress steps. At the default step of 10 these are ten type-17
  // events, from 10 to 100, as Type16AtTheThirdStep spells out.
  const auto expected = Join({{{14, 0, 0}, {15, 0, 0}}, Progress()});
  EXPECT_EQ(log_.WaitFor(expected.size()), expected);
  Delete(camera);
  // Delete stops the camera's worker, so the log must not grow past the expected events.
  EXPECT_EQ(log_.events(), expected) << "nothing after the last";
  for (const Delivery& delivery : log_.deliveries()) {
    EXPECT_EQ(delivery.reserved1, 0);
    EXPECT_EQ(delivery.reserved2, 0);
    EXPECT_EQ(delivery.context, &log_);
    // Callbacks run on the camera's own worker thread, never on the caller's.
    EXPECT_NE(delivery.thread, std::this_thread::get_id());
  }
}

// One update under [Fault <label>] settings: `kind` picks the component, whose label names the
// section, `accepted` is CAM_EST_UpdateEx's result, and `events` is the whole log up to deletion.
struct FaultCase {
  const char* name;
  std::vector<std::tuple<std::string, std::string, std::string>> settings;
  int32_t kind;
  bool accepted;
  std::vector<Event> events;
  // True when the update never finishes: no event follows the listed ones.
  bool stalls = false;
  int32_t refusedWith = 0;  // the last error after a refusal
};

// gtest prints a case by its name alone.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.name; }

// The labels ComponentLabel gives, indexed by kind; only kinds 0 to 3 may be passed.
std::string Label(int32_t kind) {
  static const char* const kLabels[] = {"Firm(Appl)", "FPGA1", "FPGA2", "Firm(Boot)"};
  return kLabels[kind];
}

class FaultTest : public SimBoardTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultTest, SendsTheScriptedEvents) {
  const FaultCase& c = GetParam();
  WriteBoard(kOneBoard);
  for (const auto& [section, key, value] : c.settings) Set(section, key, value);
  CAM_HANDLE camera = Open();
  ASSERT_NE(camera, 0);
  const auto image = ImageWith(Marker("V09.09.09"));

  // A refused update returns 0 at once, with refuseError as the camera's last error, and queues
  // nothing.
  ASSERT_EQ(Update(camera, c.kind, image), c.accepted ? 1 : 0);
  if (!c.accepted) {
    EXPECT_EQ(LastError(camera), c.refusedWith);
  }
  auto events = log_.WaitFor(c.events.size());
  // After a stall or a refusal, a quiet spell gives any late event time to show up before the log
  // is compared.
  if (c.stalls || !c.accepted) {
    std::this_thread::sleep_for(kQuietSpell);
    if (c.stalls) {  // and nothing for a later component either
      // The FPGA2 update is accepted, but its job waits behind the stalled one, so it adds no
      // events either.
      EXPECT_EQ(Update(camera, 2, image), 1);
      std::this_thread::sleep_for(kQuietSpell);
    }
  }
  Delete(camera);
  EXPECT_EQ(log_.events(), c.events);

  // Order in [Written KX58-0001] appears only when a job runs to its end: a refusal never starts,
  // and a stall never ends.
  const bool written = c.accepted && !c.stalls;
  EXPECT_EQ(Get("Written KX58-0001", "Order"), written ? Label(c.kind) : "<missing>");
}

// Puts noise events of types 0, 2 and 12, with the given value and status, before each real event.
// For example, {14,0,0} with value 55 and status 144 becomes {0,55,144}, {2,55,144}, {12,55,144},
// {14,0,0}.
std::vector<Event> Noisy(const std::vector<Event>& real, int32_t value, int32_t status) {
  std::vector<Event> events;
  for (const Event& event : real) {
    for (int32_t type : {0, 2, 12}) events.push_back({type, value, status});
    events.push_back(event);
  }
  return events;
}

// Kind 1 is FPGA1, so FPGA2's faults go unread. A refusal without RefuseError leaves 131. In
// RetriedPackets each of the first three steps follows a retry at the previous value with status
// 102. At StepPercent 50 there are two steps, and five retries fall three before 50 and two before
// 100. StallAfter 4 stops after 14, 15 and two steps. A 600000 ms delay lets BurstIgnoresTheDelay
// finish only because Burst skips it.
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultTest,
    ::testing::Values(
        FaultCase{"Normal", {}, 1, true, Join({kStart, Progress()})},
        FaultCase{"AnotherComponentsFaultsDoNotCount",
                  {{"Fault FPGA2", "Refuse", "1"}, {"Fault FPGA2", "OutOfOrder", "1"}},
                  1,
                  true,
                  Join({kStart, Progress()})},
        FaultCase{"Refused", {{"Fault Firm(Appl)", "Refuse", "1"}}, 0, false, {}, false, 131},
        FaultCase{"RefusedWithItsError",
                  {{"Fault Firm(Appl)", "Refuse", "1"}, {"Fault Firm(Appl)", "RefuseError", "148"}},
                  0,
                  false,
                  {},
                  false,
                  148},
        FaultCase{"OutOfOrder",
                  {{"Fault Firm(Boot)", "OutOfOrder", "1"}},
                  3,
                  true,
                  Join({{{15, 0, 0}, {14, 0, 0}}, Progress()})},
        FaultCase{"Type16AtTheThirdStep",
                  {{"Fault FPGA2", "WrongType", "16"},
                   {"Fault FPGA2", "WrongTypeAt", "3"},
                   {"Fault FPGA2", "WrongTypeStatus", "144"}},
                  2,
                  true,
                  Join({kStart,
                        {{17, 10, 0},
                         {17, 20, 0},
                         {16, 30, 144},
                         {17, 40, 0},
                         {17, 50, 0},
                         {17, 60, 0},
                         {17, 70, 0},
                         {17, 80, 0},
                         {17, 90, 0},
                         {17, 100, 0}}})},
        FaultCase{"UnknownTypeAtTheFirstStep",
                  {{"Fault FPGA1", "WrongType", "99"}},
                  1,
                  true,
                  [] {
                    auto events = Join({kStart, Progress()});
                    // Index 2 is the first progress step, after 14 and 15. With only WrongType
                    // given, that step (at 10) takes type 99 and status 0.
                    events[2] = {99, 10, 0};
                    return events;
                  }()},
        FaultCase{"WrongTypePastTheEndTakesTheLastStep",
                  {{"Fault FPGA1", "WrongType", "16"}, {"Fault FPGA1", "WrongTypeAt", "50"}},
                  1,
                  true,
                  [] {
                    auto events = Join({kStart, Progress()});
                    // WrongTypeAt 50 lies past the ten steps, so the last step, at 100, takes type
                    // 16.
                    events.back() = {16, 100, 0};
                    return events;
                  }()},
        FaultCase{
            "RetriedPackets",
            {{"Fault Firm(Boot)", "Retries", "3"}, {"Fault Firm(Boot)", "RetryStatus", "102"}},
            3,
            true,
            Join({kStart,
                  {{17, 0, 102},
                   {17, 10, 0},
                   {17, 10, 102},
                   {17, 20, 0},
                   {17, 20, 102},
                   {17, 30, 0},
                   {17, 40, 0},
                   {17, 50, 0},
                   {17, 60, 0},
                   {17, 70, 0},
                   {17, 80, 0},
                   {17, 90, 0},
                   {17, 100, 0}}})},
        FaultCase{"MoreRetriesThanSteps",
                  {{"Driver", "StepPercent", "50"}, {"Fault Firm(Appl)", "Retries", "5"}},
                  0,
                  true,
                  Join({kStart,
                        {{17, 0, 102},
                         {17, 0, 102},
                         {17, 0, 102},
                         {17, 50, 0},
                         {17, 50, 102},
                         {17, 50, 102},
                         {17, 100, 0}}})},
        FaultCase{"StepOfThirty",
                  {{"Driver", "StepPercent", "30"}},
                  1,
                  true,
                  Join({kStart, Progress(30)})},
        FaultCase{"NoiseBeforeEveryEvent",
                  {{"Fault FPGA1", "Noise", "1"},
                   {"Fault FPGA1", "NoiseValue", "55"},
                   {"Fault FPGA1", "NoiseStatus", "144"}},
                  1,
                  true,
                  Noisy(Join({kStart, Progress()}), 55, 144)},
        FaultCase{"StallAfterFourEvents",
                  {{"Fault FPGA1", "StallAfter", "4"}},
                  1,
                  true,
                  Join({kStart, {{17, 10, 0}, {17, 20, 0}}}),
                  true},
        FaultCase{"StallAtOnce", {{"Fault FPGA1", "StallAfter", "0"}}, 1, true, {}, true},
        FaultCase{"BurstIgnoresTheDelay",
                  {{"Driver", "DelayMs", "600000"}, {"Fault Firm(Appl)", "Burst", "1"}},
                  0,
                  true,
                  Join({kStart, Progress()})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimBoardTest, DeliversEveryEventOfALongBurst) {
  WriteBoard(kOneBoard);
  // A ten-minute delay at a 1 percent step: the test can finish only because a burst skips every
  // delay.
  Set("Driver", "DelayMs", "600000");
  Set("Driver", "StepPercent", "1");
  Set("Fault FPGA1", "Burst", "1");
  Set("Fault FPGA1", "Retries", "5000");
  CAM_HANDLE camera = Open();
  ASSERT_NE(camera, 0);
  const auto image = ImageWith("");
  ASSERT_EQ(Update(camera, 1, image), 1);

  // At StepPercent 1 there are 100 steps; with 14, 15 and 5000 retries, 5102 events in all.
  const auto events = log_.WaitFor(2 + 100 + 5000);
  ASSERT_EQ(events.size(), 2u + 100u + 5000u);
  EXPECT_EQ(events[0], (Event{14, 0, 0}));
  EXPECT_EQ(events[1], (Event{15, 0, 0}));
  std::vector<int32_t> steps;
  int retried = 0;
  int32_t last = 0;
  for (std::size_t i = 2; i < events.size(); ++i) {
    ASSERT_EQ(events[i].type, 17);
    // Values never go down; a retry repeats the value before its step.
    ASSERT_GE(events[i].value, last) << "at event " << i;
    last = events[i].value;
    if (events[i].status == 0) {
      steps.push_back(events[i].value);
    } else {
      EXPECT_EQ(events[i].status, 102);
      // Retries come before a step, so none carries 100.
      EXPECT_LT(events[i].value, 100);
      ++retried;
    }
  }
  EXPECT_EQ(retried, 5000);
  ASSERT_EQ(steps.size(), 100u);
  // The steps are exactly 1, 2, …, 100, each once, whatever retries fall between them.
  for (int32_t i = 0; i < 100; ++i) EXPECT_EQ(steps[static_cast<std::size_t>(i)], i + 1);
  EXPECT_EQ(events.back(), (Event{17, 100, 0}));
}

TEST_F(SimBoardTest, DeleteStopsTheEventsAtOnce) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> driver;  // [Driver]
    std::vector<std::pair<std::string, std::string>> faults;  // [Fault FPGA1]
    std::size_t waitFor;                                      // events to see before deleting
  };
  const Case cases[] = {
      {"during a stall", {}, {{"StallAfter", "3"}}, 3},
      {"during a long delay", {{"DelayMs", "600000"}}, {}, 0},
      {"in the middle of a burst",
       {{"StepPercent", "1"}},
       {{"Burst", "1"}, {"Retries", "1000000"}},
       100},
      // Counts as large as the board file can give: the events are worked
      // out one by one, so the board holds no list of them.
      {"in a burst of the most retries", {}, {{"Burst", "1"}, {"Retries", "2147483647"}}, 1000},
      {"in a noisy burst of the most retries, stalling after the most events",
       {{"StepPercent", "-7"}},
       {{"Burst", "1"},
        {"Noise", "1"},
        {"Retries", "2147483647"},
        {"StallAfter", "2147483647"},
        {"WrongType", "16"},
        {"WrongTypeAt", "2147483647"}},
       1000},
  };
  // Peak memory is taken once before all cases; each case must stay within 256 MiB (256 × 1024
  // KiB) of it.
  const std::optional<std::int64_t> peakBefore = kx::testing::PeakMemoryKiB();
  ASSERT_TRUE(peakBefore) << "the system does not tell the peak memory";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBoard(kOneBoard);
    for (const auto& [key, value] : c.driver) Set("Driver", key, value);
    for (const auto& [key, value] : c.faults) Set("Fault FPGA1", key, value);
    CAM_HANDLE camera = Open();
    ASSERT_NE(camera, 0);
    const auto image = ImageWith("");
    ASSERT_EQ(Update(camera, 1, image), 1);
    // WaitFor may return more events than asked for, hence at least, not equal.
    ASSERT_GE(log_.WaitFor(c.waitFor).size(), c.waitFor);

    Delete(camera);
    const std::size_t seen = log_.events().size();
    std::this_thread::sleep_for(kQuietSpell);
    EXPECT_EQ(log_.events().size(), seen) << "a callback after CAM_DeleteCameraEx returned";
    // 2 + 100 + 1000000 is the full count of the million-retry case, so the burst was cut short.
    EXPECT_LT(seen, 2u + 100u + 1000000u);
    // No case lets its update end, so no Order is written.
    EXPECT_EQ(Get("Written KX58-0001", "Order"), "<missing>");
    // A list of every event would take gigabytes (and used to end the
    // program with std::bad_alloc).
    EXPECT_LT(kx::testing::PeakMemoryKiB().value_or(0) - *peakBefore, 256 * 1024)
        << "peak memory grew";
  }
}

TEST_F(SimBoardTest, RecordsTheCallsAndEveryWrite) {
  WriteBoard(kOneBoard);
  Set("Driver", "DumpDir", "dump");
  // Created directly rather than through Open, so no callback is registered yet.
  // CAM_CreateCameraEx records CallbackRegistered as 0. The handle goes into cameras_ for the
  // fixture.
  CAM_HANDLE camera = CAM_CreateCameraEx("KX58-0001", 1);
  ASSERT_NE(camera, 0);
  cameras_.push_back(camera);
  EXPECT_EQ(Get("Record", "CreatedBoard"), "KX58-0001");
  EXPECT_EQ(Get("Record", "CallbackRegistered"), "0");
  CAM_RegisterCallbackEx(camera, &EventLog::Callback, &log_);
  EXPECT_EQ(Get("Record", "CallbackRegistered"), "1");
  CAM_SetTimeoutEx(camera, 1, 2500);
  EXPECT_EQ(Get("Record", "TimeoutMode"), "1");
  EXPECT_EQ(Get("Record", "Timeout"), "2500");
  CAM_EST_SetBehaviorModeEx(camera, 1, 4, 0);
  // Each Record overwrites its key, so only the last mode, 3, remains.
  CAM_EST_SetBehaviorModeEx(camera, 1, 3, 0);
  EXPECT_EQ(Get("Record", "BehaviorMode"), "3");

  struct Component {
    int32_t kind;
    const char* label;
    const char* file;
    int32_t versionKind;
    const char* version;
    std::size_t size;
  };
  // Version kinds follow VersionKindOf: FPGA1 and FPGA2 give 3, Firm(Appl) gives 5, Firm(Boot)
  // gives 9.
  const Component components[] = {
      {1, "FPGA1", "KX58-0001-FPGA1.bin", 3, "V02.00.01", 700},
      {2, "FPGA2", "KX58-0001-FPGA2.bin", 3, "V02.00.02", 600},
      {0, "Firm(Appl)", "KX58-0001-FirmAppl.bin", 5, "V02.00.03", 500},
      {3, "Firm(Boot)", "KX58-0001-FirmBoot.bin", 9, "V02.00.04", 400},
  };
  std::vector<std::string> digests;
  for (const Component& c : components) {
    SCOPED_TRACE(c.label);
    const auto original = ImageWith(Marker(c.version), c.size);
    auto image = original;
    ASSERT_EQ(Update(camera, c.kind, image), 1);
    // Zeroing the buffer after the call shows that the dump was made from the bytes
    // CAM_EST_UpdateEx copied into the job.
    std::fill(image.begin(), image.end(), 0);  // the board took a copy
    // Each update gives 12 events (14, 15 and ten steps), so after the third component 36 events
    // have come.
    std::size_t expected = (&c - components + 1) * 12;
    ASSERT_EQ(log_.WaitFor(expected).size(), expected);
    // The record is there as soon as 100 has come; the version the image
    // carries runs only from the next camera on, as after a restart.
    EXPECT_NE(Version(camera, c.versionKind), c.version);
    EXPECT_EQ(Get("Written KX58-0001", std::string(c.label) + ".Size"), std::to_string(c.size));
    digests.push_back(Get("Written KX58-0001", std::string(c.label) + ".Digest"));
    // A 64-bit digest written as 16 hex digits.
    EXPECT_EQ(digests.back().size(), 16u);
    // DumpDir "dump" is relative, so DumpFolder resolves it against the board file's folder.
    EXPECT_EQ(ReadFileBytes("dump/" + std::string(c.file)), original);
  }
  // Four different images must give four different digests.
  EXPECT_EQ(std::set<std::string>(digests.begin(), digests.end()).size(), 4u);
  EXPECT_EQ(Get("Written KX58-0001", "Order"), "FPGA1,FPGA2,Firm(Appl),Firm(Boot)");
  Delete(camera);

  // The next run finds the board as the writes left it.
  CAM_HANDLE again = Open();
  ASSERT_NE(again, 0);
  // FPGA1 and FPGA2 both install kind 3; FPGA2 was written later, so its version is the one read.
  EXPECT_EQ(Version(again, 3), "V02.00.02");
  EXPECT_EQ(Version(again, 5), "V02.00.03");
  EXPECT_EQ(Version(again, 9), "V02.00.04");
  ASSERT_TRUE(UpdateAndWait(again, 1, ImageWith(Marker("V02.01.00"))));
  // The new camera's write appends to the Order the earlier writes left.
  EXPECT_EQ(Get("Written KX58-0001", "Order"), "FPGA1,FPGA2,Firm(Appl),Firm(Boot),FPGA1");

  const std::string entries = JudgedBoardFile();
  EXPECT_THAT(entries, HasSubstr("Record\tBehaviorMode\t3\n"));
  EXPECT_THAT(entries, HasSubstr("Written KX58-0001\tFirm(Boot).Size\t400\n"));
}

TEST_F(SimBoardTest, DigestIsFnv1a64OfTheBytes) {
  WriteBoard(kOneBoard);
  CAM_HANDLE camera = Open();
  ASSERT_NE(camera, 0);
  // Published FNV-1a 64-bit values.
  ASSERT_TRUE(UpdateAndWait(camera, 1, Bytes("foobar")));
  // Written as 16 lower-case hex digits; the size is the byte count, 6 for "foobar".
  EXPECT_EQ(Get("Written KX58-0001", "FPGA1.Digest"), "85944171f73967e8");
  EXPECT_EQ(Get("Written KX58-0001", "FPGA1.Size"), "6");
  ASSERT_TRUE(UpdateAndWait(camera, 3, Bytes("a")));
  EXPECT_EQ(Get("Written KX58-0001", "Firm(Boot).Digest"), "af63dc4c8601ec8c");
}

TEST_F(SimBoardTest, InstallsTheVersionTheImageCarries) {
  const std::string before = "V01.01.00";
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    std::string installed;
  };
  // A marker's text counts only if it has 1 to 31 characters, no blank, and a zero byte after it.
  // Only the first marker is looked at, so a broken first marker hides a good second one.
  const Case cases[] = {
      {"a marker", ImageWith(Marker("V01.02.00")), "V01.02.00"},
      {"a marker at the first byte", Bytes(Marker("V7")), "V7"},
      {"31 characters", ImageWith(Marker(std::string(31, 'v'))), std::string(31, 'v')},
      {"32 characters", ImageWith(Marker(std::string(32, 'v'))), before},
      {"no zero byte before the end", Bytes("xxKXVERSION=V01.02.00"), before},
      {"an empty text", ImageWith(Marker("")), before},
      {"a blank in the text", ImageWith(Marker("V01 02")), before},
      {"no marker", ImageWith("KXVERSION V01.02.00"), before},
      {"the first marker counts", ImageWith(Marker("V7") + Marker("V8")), "V7"},
      {"a broken first marker counts too", ImageWith(Marker("V 7") + Marker("V8")), before},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBoard(kOneBoard);
    CAM_HANDLE camera = Open();
    ASSERT_NE(camera, 0);
    ASSERT_TRUE(UpdateAndWait(camera, 0, c.image));
    // The installed version shows only for a camera opened after this one is deleted.
    EXPECT_EQ(Version(camera, 5), before) << "not before the camera is deleted";
    Delete(camera);
    CAM_HANDLE next = Open();
    ASSERT_NE(next, 0);
    EXPECT_EQ(Version(next, 5), c.installed);
    // Kind 0 is Firm(Appl), which installs only version kind 5.
    EXPECT_EQ(Version(next, 3), before) << "other kinds stay";
    Delete(next);
  }
}

TEST_F(SimBoardTest, TakesItsVersionFromASampleFile) {
  WriteBoard(kOneBoard);
  CAM_HANDLE camera = Open();
  ASSERT_NE(camera, 0);
  const auto sample = ReadFileBytes(SourceDir() + "/samples/KXFPGA1v01_02_00.rbf");
  // Kind 1 is FPGA1, whose version kind is 3; the version must come from the sample's own bytes.
  ASSERT_TRUE(UpdateAndWait(camera, 1, sample));
  Delete(camera);
  CAM_HANDLE next = Open();
  ASSERT_NE(next, 0);
  EXPECT_EQ(Version(next, 3), "V01.02.00");
  EXPECT_EQ(Get("Written KX58-0001", "FPGA1.Size"), std::to_string(sample.size()));
}

TEST_F(SimBoardTest, RefusesABadDescriptor) {
  WriteBoard(kOneBoard);
  CAM_HANDLE camera = Open();
  ASSERT_NE(camera, 0);
  const auto bytes = ImageWith(Marker("V05.00.00"));
  struct Case {
    const char* name;
    void (*spoil)(CamComponentImage&);
  };
  // Each case breaks one check of IsValidImage: the four tag bytes must be exactly ZEBA, the kind
  // 0 to 3, the size positive and the data non-null.
  const Case cases[] = {
      {"tag ZEBB", [](CamComponentImage& d) { d.tag[3] = 'B'; }},
      {"tag in lower case", [](CamComponentImage& d) { std::memcpy(d.tag, "zeba", 4); }},
      {"kind 4", [](CamComponentImage& d) { d.kind = 4; }},
      {"kind -1", [](CamComponentImage& d) { d.kind = -1; }},
      {"size 0", [](CamComponentImage& d) { d.size = 0; }},
      {"no data", [](CamComponentImage& d) { d.data = nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CamComponentImage image = Descriptor(1, bytes);
    c.spoil(image);
    EXPECT_EQ(CAM_EST_UpdateEx(camera, 0, &image), 0);
    EXPECT_EQ(LastError(camera), 146);
  }
  // A null descriptor fails the same check and gives the same error, 146.
  EXPECT_EQ(CAM_EST_UpdateEx(camera, 0, nullptr), 0);
  EXPECT_EQ(LastError(camera), 146);
  std::this_thread::sleep_for(kQuietSpell);
  // Nothing was queued, so no event ever comes.
  EXPECT_TRUE(log_.events().empty());
  EXPECT_EQ(Version(camera, 3), "V01.01.00");
  // The camera still takes a good one.
  EXPECT_TRUE(UpdateAndWait(camera, 1, bytes));
}

TEST_F(SimBoardTest, WritesWithoutACallback) {
  WriteBoard(kOneBoard);
  CAM_HANDLE camera = CAM_CreateCameraEx("KX58-0001", 1);
  ASSERT_NE(camera, 0);
  cameras_.push_back(camera);
  const auto image = ImageWith(Marker("V01.03.00"));
  ASSERT_EQ(Update(camera, 0, image), 1);
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // No callback is registered, so there are no events to wait on; the loop polls the board file
  // until Order appears or kPatience runs out.
  while (Get("Written KX58-0001", "Order") != "Firm(Appl)" &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(Get("Written KX58-0001", "Order"), "Firm(Appl)");
  EXPECT_EQ(Get("Record", "CallbackRegistered"), "0");
  Delete(camera);
  CAM_HANDLE next = Open();
  ASSERT_NE(next, 0);
  EXPECT_EQ(Version(next, 5), "V01.03.00");
}

TEST_F(SimBoardTest, UnknownHandlesAreRefused) {
  WriteBoard(kOneBoard);
  char buffer[CAM_VERSION_BUFFER_SIZE];
  const auto bytes = ImageWith("");
  CamComponentImage image = Descriptor(1, bytes);
  int32_t code = -7;
  // CAM_GetLastErrorEx returns 0 for an unknown handle without writing `code`, so -7 stays.
  EXPECT_EQ(CAM_GetLastErrorEx(42, 1, &code), 0);
  EXPECT_EQ(code, -7);
  EXPECT_EQ(CAM_GetVersionEx(42, 1, 3, buffer), 0);
  EXPECT_EQ(CAM_EST_UpdateEx(42, 0, &image), 0);
  EXPECT_EQ(CAM_DeleteCameraEx(42, 1), 0);
  // Each failed Find on an unknown handle sets handle 0's error to kInvalidObject, 1.
  EXPECT_EQ(LastError(0), 1);

  CAM_HANDLE camera = Open();
  ASSERT_NE(camera, 0);
  Delete(camera);
  // The first delete took the handle out of the table, so Find no longer knows it.
  EXPECT_EQ(CAM_DeleteCameraEx(camera, 1), 0) << "a handle is gone once deleted";
}

}  // namespace
