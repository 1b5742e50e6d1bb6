// The update dialog's failures at files this user may not read: run as a
// user other than root, in a forked child, so that permissions apply.
#include <gtest/gtest.h>

#include <string>

#include "camera/update_dialog_ending_for_tests.h"
#include "platform/testing/pipe.h"
#include "platform/testing/posix/child_process.h"
#include "platform/testing/posix/file_mode.h"
#include "platform/testing/posix/other_user.h"
#include "tests/scratch_dir.h"
#include "tests/srecord_fixture.h"

namespace kx {
namespace {

using testing::Ending;
using testing::Package;
using testing::PatternBytes;
using testing::RunDialog;
using testing::SRecordText;
using testing::StoredPackage;
using testing::WriteFileBytes;
using testing::WriteFileText;

const std::string kMessage403 = "Update file does not open.\n Exits update.\n(Error Code:03)";

// Runs the dialog as another user than root, so that permissions apply;
// the ending comes back through a pipe, one field a line.
Ending RunAsAnotherUser() {
  testing::TestPipe pipe;
  if (pipe.readEnd() == platform::kNoHandle) return {};
  const int status = testing::RunInChild([&] {
    if (!testing::GiveUpRoot()) return 255;
    const Ending ending = RunDialog();
    const std::string text = std::to_string(ending.errorCode) + "\n" +
                             std::to_string(static_cast<int>(ending.step)) + "\n" + ending.file +
                             "\n" + ending.reason + "\n" +
                             (ending.messages.empty() ? "" : ending.messages[0]);
    return pipe.Write(text) ? 0 : 254;
  });
  pipe.CloseWriteEnd();
  std::string text;
  for (char byte; pipe.ReadByte(byte);) text += byte;
  Ending ending;
  if (status != 0) {
    ending.reason = "the child ended with " + std::to_string(status);
    return ending;
  }
  std::size_t from = 0;
  auto next = [&](bool last = false) {
    const std::size_t end = last ? std::string::npos : text.find('\n', from);
    std::string field = text.substr(from, end - from);
    from = end == std::string::npos ? text.size() : end + 1;
    return field;
  };
  ending.errorCode = std::stoi(next());
  ending.step = static_cast<DataFailureStep>(std::stoi(next()));
  ending.file = next();
  ending.reason = next();
  ending.messages = {next(true)};
  return ending;
}

// A component file that cannot be read is the update file that does not
// open (03), not one whose name lies about its kind (08): FPGA and firmware
// alike, found by the kind check before anything else reads it.
TEST(UpdateDialogReasonTest, UnreadableComponentFileIsError03WithItsCause) {
  for (const char* name : {"KXFirmv9_0_0.s", "KXFPGA1v9_0_0.rbf"}) {
    testing::ScratchDir dir;
    WriteFileText(name, SRecordText(PatternBytes(20, 1)));
    WriteFileBytes("DERadori.kx", StoredPackage(Package(), 3));
    ASSERT_TRUE(testing::SetFileMode(".", 0777));  // the settings file
    ASSERT_TRUE(testing::SetFileMode(name, testing::RunningAsRoot() ? 0600 : 0));
    const Ending ending = RunAsAnotherUser();
    EXPECT_EQ(ending.errorCode, 3) << name << ": " << ending.reason;
    EXPECT_EQ(ending.step, DataFailureStep::kKindCheck) << name;
    EXPECT_EQ(ending.file, name);
    EXPECT_EQ(ending.reason, std::string("cannot read ") + name + ": permission denied");
    EXPECT_EQ(ending.messages, std::vector<std::string>{kMessage403}) << name;
  }
}

}  // namespace
}  // namespace kx
