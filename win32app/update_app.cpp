#include "win32app/update_app.h"

#include "camera/driver_library.h"
#include "camera/unavailable_driver.h"
#include "platform/executable_name.h"
#include "platform/win32/utf16.h"
#include "win32app/dialog_owner.h"
#include "win32app/next_dlg_window.h"
#include "win32app/resource_strings.h"
#include "win32app/start_dlg.h"

namespace kx::win32app {

CUpdateApp::CUpdateApp(HINSTANCE module, DriverFactory driver)
    : module_(module), driver_(std::move(driver)) {}

CUpdateApp::~CUpdateApp() {
  if (instanceMutex_ != nullptr) CloseHandle(instanceMutex_);
}

int CUpdateApp::Run() {
  InitInstance();
  return ExitInstance();
}

bool CUpdateApp::InitInstance() {
  // The mutex bears the executable's base name, so copies under other names
  // do not see each other. A mutex that cannot be made for another reason
  // than an existing one leaves this process the first instance.
  instanceMutex_ =
      CreateMutexW(nullptr, TRUE, platform::Utf8ToUtf16(platform::ExecutableBaseName()).c_str());
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    if (const HWND running = FindWindowW(nullptr, kInstanceWindowTitle); running != nullptr) {
      SetForegroundWindow(running);
    }
    return false;
  }

  INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  InitCommonControlsEx(&controls);

  const Language language = DialogLanguage(module_);
  CStartDlg start(module_, language, [this, language] { RunUpdateDialog(language); });
  // Dialogs opened without a parent from now on belong to the start dialog
  // (or to the popup it has in front).
  SetMainWindow(&start);
  start.DoModal(nullptr);
  SetMainWindow(nullptr);
  return false;
}

int CUpdateApp::ExitInstance() { return 0; }

std::unique_ptr<CameraDriver> CUpdateApp::DriverFromEnvironment() {
  std::string error;
  std::unique_ptr<CameraDriver> driver =
      DriverLibrary::Open(DriverLibraryFromEnvironment(), &error);
  if (driver) return driver;
  // A window program has no terminal to say why; the debugger's output does.
  OutputDebugStringW(platform::Utf8ToUtf16("DERadori: " + error + "\n").c_str());
  return std::make_unique<UnavailableDriver>();
}

void CUpdateApp::RunUpdateDialog(Language language) {
  const std::unique_ptr<CameraDriver> driver = driver_();
  NextDlgOptions options;
  options.language = language;
  CNextDlgWindow window(module_, *driver, options);
  window.RunModal(DefaultOwner());
}

}  // namespace kx::win32app
