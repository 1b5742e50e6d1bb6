// DERadori.exe: the KX58 updater's wizard on Windows. The command line is
// not interpreted; the exit code is always 0.
#include "win32app/win32_api.h"

#include "win32app/update_app.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  kx::win32app::CUpdateApp application(instance);
  return application.Run();
}
