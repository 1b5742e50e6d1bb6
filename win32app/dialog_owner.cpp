/*
 * Keeps a pointer to the registered main dialog and derives the owner for parentless dialogs from
 * its live window.
 */
#include "win32app/dialog_owner.h"

namespace kx::win32app {
namespace {

const ModalDialog* g_mainWindow = nullptr;

}  // namespace

void SetMainWindow(const ModalDialog* dialog) { g_mainWindow = dialog; }

HWND DefaultOwner() {
  // A registered dialog outside DoModal has a null handle, so it counts as no main window.
  if (g_mainWindow == nullptr || g_mainWindow->Handle() == nullptr) return nullptr;
  const HWND main = g_mainWindow->Handle();
  const HWND popup = GetLastActivePopup(main);
  return popup != nullptr ? popup : main;
}

}  // namespace kx::win32app
