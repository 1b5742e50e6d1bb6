#include "camera/next_dlg.h"

#include <algorithm>

#include "errors/driver_error_table.h"

namespace kx {

CNextDlg::CNextDlg(CameraDriver& driver, UpdateDialogWindow& window, NextDlgOptions options)
    : m_driver(driver),
      m_window(window),
      m_options(options),
      // Known before the camera is opened, so that an event the driver sends
      // early finds a waker to call.
      m_hDriverEvent(&window.DriverWaker()) {}

CNextDlg::~CNextDlg() {
  // The driver calls back no more once the camera is deleted; only then may
  // the queue go (and the window, with its waker, after the dialog).
  if (m_hCamera != 0) m_driver.CAM_DeleteCameraEx(m_hCamera, 1);
}

void CNextDlg::ReadVersion(std::int32_t kind, char* buffer) {
  m_driver.CAM_GetVersionEx(m_hCamera, 1, kind, buffer);
  m_firstVersions.try_emplace(kind, buffer,
                              std::find(buffer, buffer + CAM_VERSION_BUFFER_SIZE, '\0'));
}

std::optional<std::string> CNextDlg::FirstVersionRead(std::int32_t kind) const {
  const auto found = m_firstVersions.find(kind);
  if (found == m_firstVersions.end()) return std::nullopt;
  return found->second;
}

std::string CNextDlg::DriverErrorLabel(std::int32_t code) {
  char name[256];
  DriverErrorTable table;
  if (table.DriverErrorName(code, name, sizeof name) == 0) return "error";
  return name;
}

}  // namespace kx
