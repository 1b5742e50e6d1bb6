// A driver library loaded at run time: the vendor's, or our simulated board.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "camera/camera_driver.h"
#include "platform/dynamic_library.h"

namespace kx {

// The names a driver may export the CAM_ function `name` under, in the order
// they are tried: as it stands, then as 32-bit Windows compilers decorate a
// __stdcall function: "_name@N" (the C compiler's name, exported as it
// stands) and "name@N" (MinGW's export); N is `argumentBytes`, the bytes its
// arguments take on the stack of a 32-bit caller.
std::vector<std::string> DriverSymbolNames(const std::string& name, int argumentBytes);

// The library's name when KXUPDATE_DRIVER does not give one: the vendor's
// Tessera as this system names libraries ("libTessera.so", "Tessera.dll").
std::string DefaultDriverLibraryName();

// The simulated board's library file name, as the build makes it:
// "libkxsim.so"; on Windows "Tessera.dll", for it stands in for the vendor's
// library there (and so lives in a folder of its own, never beside the
// program, where it would be taken for the real driver).
std::string SimulatedBoardLibraryName();

// The library named by KXUPDATE_DRIVER, else DefaultDriverLibraryName().
std::string DriverLibraryFromEnvironment();

// Owns the loaded library and its table of CAM_ functions. Every function is
// resolved when the library is opened, so a call never finds one missing.
// Cameras must be deleted before the library is destroyed (a driver's event
// thread must not outlive its code).
class DriverLibrary final : public CameraDriver {
 public:
  // The opened library, or null with `error` saying which library could not
  // be found or opened or which CAM_ function it lacks. A path (with a
  // folder in it) is loaded as given. A bare file name is looked for in the
  // absolute entries of LD_LIBRARY_PATH and then in the system's library
  // folders; on Windows in the program's folder and then the system folder;
  // never in the working directory (platform::OpenDynamicLibrary).
  static std::unique_ptr<DriverLibrary> Open(const std::string& path, std::string* error);
  ~DriverLibrary() override;

  // The file that was loaded.
  const std::string& path() const { return library_->path(); }
  // True when the library is our simulated board, whichever way it was
  // named (--simulate, --driver, KXUPDATE_DRIVER) and whatever its file is
  // called: its own name (platform::DynamicLibrary::InternalName(): the file
  // name libkxsim.so; on Windows "kxsim" in its version resource) says so.
  // Its board lock lives beside its board file (camera/board_lock.h).
  bool IsSimulatedBoard() const;

  std::int32_t CAM_EnumCameraEx(std::int32_t mode, char** slots, std::int32_t slotCount,
                                std::int32_t slotSize) override;
  CAM_HANDLE CAM_CreateCameraEx(const char* boardId, std::int32_t mode) override;
  std::int32_t CAM_GetLastErrorEx(CAM_HANDLE camera, std::int32_t mode, std::int32_t* code) override;
  std::int32_t CAM_RegisterCallbackEx(CAM_HANDLE camera, CamEventCallback callback,
                                      void* context) override;
  std::int32_t CAM_SetTimeoutEx(CAM_HANDLE camera, std::int32_t mode, std::int32_t timeout) override;
  std::int32_t CAM_GetVersionEx(CAM_HANDLE camera, std::int32_t mode, std::int32_t kind,
                                char* buffer) override;
  std::int32_t CAM_EST_SetBehaviorModeEx(CAM_HANDLE camera, std::int32_t one, std::int32_t mode,
                                         std::int32_t zero) override;
  std::int32_t CAM_EST_UpdateEx(CAM_HANDLE camera, std::int32_t zero,
                                const CamComponentImage* image) override;
  std::int32_t CAM_DeleteCameraEx(CAM_HANDLE camera, std::int32_t one) override;

  // The table of the library's functions, filled by Open (ResolveFunctions).
  struct Functions {
    decltype(&::CAM_EnumCameraEx) enumCamera;
    decltype(&::CAM_CreateCameraEx) createCamera;
    decltype(&::CAM_GetLastErrorEx) getLastError;
    decltype(&::CAM_RegisterCallbackEx) registerCallback;
    decltype(&::CAM_SetTimeoutEx) setTimeout;
    decltype(&::CAM_GetVersionEx) getVersion;
    decltype(&::CAM_EST_SetBehaviorModeEx) setBehaviorMode;
    decltype(&::CAM_EST_UpdateEx) update;
    decltype(&::CAM_DeleteCameraEx) deleteCamera;
  };

  // Looks up every CAM_ function through `symbol` (a name's address, or
  // null) into `functions`; false with `missing` naming the first function
  // found under none of its names (DriverSymbolNames).
  using SymbolLookup = std::function<void*(const char* name)>;
  static bool ResolveFunctions(const SymbolLookup& symbol, Functions& functions,
                               std::string* missing);

 private:
  DriverLibrary(std::unique_ptr<platform::DynamicLibrary> library, const Functions& functions)
      : library_(std::move(library)), f_(functions) {}
  std::unique_ptr<platform::DynamicLibrary> library_;
  Functions f_;
};

}  // namespace kx
