// CUpdateApp: the wizard's process on Windows. One instance per executable
// name, the start dialog as the main window, and the exit code, which is
// always 0.
#pragma once

#include "win32app/win32_api.h"

#include <functional>
#include <memory>

#include "camera/camera_driver.h"
#include "res/string_table.h"

namespace kx::win32app {

// The caption a running wizard's window would have to carry for a second
// instance to bring it forward.
inline constexpr const wchar_t* kInstanceWindowTitle = L"DERadori Step1";

class CUpdateApp {
 public:
  // Makes the driver the update dialog talks to, when Next is clicked.
  using DriverFactory = std::function<std::unique_ptr<CameraDriver>()>;

  // `module` holds the dialog templates and string tables.
  explicit CUpdateApp(HINSTANCE module, DriverFactory driver = DriverFromEnvironment);
  ~CUpdateApp();
  CUpdateApp(const CUpdateApp&) = delete;
  CUpdateApp& operator=(const CUpdateApp&) = delete;

  // The whole run: InitInstance, then ExitInstance's exit code.
  int Run();

  // Single instance, then the wizard's dialogs to their end. False on every
  // path: there is no message loop after the dialogs.
  bool InitInstance();
  // The process exit code: 0.
  int ExitInstance();

  // The library KXUPDATE_DRIVER names, else Tessera.dll; when none can be
  // loaded, a driver that finds no board, so the update dialog ends as
  // without one and its log names the library's failure.
  static std::unique_ptr<CameraDriver> DriverFromEnvironment();

 private:
  void RunUpdateDialog(Language language);

  HINSTANCE module_;
  DriverFactory driver_;
  // The single-instance mutex, owned from the start until the process (or
  // this object) ends.
  HANDLE instanceMutex_ = nullptr;
};

}  // namespace kx::win32app
