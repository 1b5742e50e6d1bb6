// Test helper: the main function of the wizard's QtTest executables.
#pragma once

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <string>

#include "platform/environment.h"
#include "platform/testing/process.h"

namespace kx::app::testing {

// A fresh private runtime folder (XDG_RUNTIME_DIR) for the whole test run,
// made before Qt starts and removed afterwards, so neither Qt nor the locks
// ever use the user's. The test functions' scratch folders put their own in
// front of it.
class RuntimeFolder {
 public:
  RuntimeFolder() {
    try {
      path_ = kx::testing::MakeTemporaryFolder("kx-qt-runtime-");
      kx::platform::SetEnvironmentVariable("XDG_RUNTIME_DIR", path_);
    } catch (const std::exception&) {
      // Without one the tests go on with the user's, as Qt would.
    }
  }
  ~RuntimeFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  RuntimeFolder(const RuntimeFolder&) = delete;
  RuntimeFolder& operator=(const RuntimeFolder&) = delete;

 private:
  std::string path_;
};

}  // namespace kx::app::testing

#define KX_QTEST_MAIN(TestClass)             \
  int main(int argc, char** argv) {          \
    kx::app::testing::RuntimeFolder runtime; \
    QApplication application(argc, argv);    \
    TestClass test;                          \
    return QTest::qExec(&test, argc, argv);  \
  }
