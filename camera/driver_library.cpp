#include "camera/driver_library.h"

#include <filesystem>

#include "platform/environment.h"

namespace kx {
namespace {

template <typename Function>
bool Resolve(const platform::DynamicLibrary& library, const char* name, Function& function,
             std::string* missing) {
  function = reinterpret_cast<Function>(library.Symbol(name));
  if (function == nullptr && missing->empty()) *missing = name;
  return function != nullptr;
}

}  // namespace

std::string DriverLibraryFromEnvironment() {
  const std::string named = platform::EnvironmentVariable("KXUPDATE_DRIVER").value_or("");
  return !named.empty() ? named : DefaultDriverLibraryName();
}

std::string DefaultDriverLibraryName() { return platform::SharedLibraryFileName("Tessera"); }

std::string SimulatedBoardLibraryName() { return platform::SharedLibraryFileName("kxsim"); }

std::unique_ptr<DriverLibrary> DriverLibrary::Open(const std::string& named, std::string* error) {
  platform::LibraryOpening opening = platform::OpenDynamicLibrary(named);
  const std::string& path = opening.path;
  switch (opening.problem) {
    case platform::LibraryProblem::kNone:
      break;
    case platform::LibraryProblem::kNotFound:
      if (error) *error = "cannot find the driver library " + named + " in " + opening.searched;
      return nullptr;
    case platform::LibraryProblem::kCannotLoad:
      if (error) {
        *error = "cannot load the driver library " + named +
                 (path != named ? " (" + path + ")" : "") +
                 (opening.error.empty() ? "" : ": " + opening.error);
      }
      return nullptr;
  }
  const platform::DynamicLibrary& library = *opening.library;
  Functions f{};
  std::string missing;
  Resolve(library, "CAM_EnumCameraEx", f.enumCamera, &missing);
  Resolve(library, "CAM_CreateCameraEx", f.createCamera, &missing);
  Resolve(library, "CAM_GetLastErrorEx", f.getLastError, &missing);
  Resolve(library, "CAM_RegisterCallbackEx", f.registerCallback, &missing);
  Resolve(library, "CAM_SetTimeoutEx", f.setTimeout, &missing);
  Resolve(library, "CAM_GetVersionEx", f.getVersion, &missing);
  Resolve(library, "CAM_EST_SetBehaviorModeEx", f.setBehaviorMode, &missing);
  Resolve(library, "CAM_EST_UpdateEx", f.update, &missing);
  Resolve(library, "CAM_DeleteCameraEx", f.deleteCamera, &missing);
  if (!missing.empty()) {
    if (error) {
      *error = "the driver library " + named + " has no function " + missing +
               (path != named ? " (it was found at " + path + ")" : "");
    }
    return nullptr;
  }
  return std::unique_ptr<DriverLibrary>(new DriverLibrary(std::move(opening.library), f));
}

DriverLibrary::~DriverLibrary() = default;

bool DriverLibrary::IsSimulatedBoard() const {
  return std::filesystem::path(path()).filename().string() == SimulatedBoardLibraryName();
}

std::int32_t DriverLibrary::CAM_EnumCameraEx(std::int32_t mode, char** slots,
                                             std::int32_t slotCount, std::int32_t slotSize) {
  return f_.enumCamera(mode, slots, slotCount, slotSize);
}
CAM_HANDLE DriverLibrary::CAM_CreateCameraEx(const char* boardId, std::int32_t mode) {
  return f_.createCamera(boardId, mode);
}
std::int32_t DriverLibrary::CAM_GetLastErrorEx(CAM_HANDLE camera, std::int32_t mode,
                                               std::int32_t* code) {
  return f_.getLastError(camera, mode, code);
}
std::int32_t DriverLibrary::CAM_RegisterCallbackEx(CAM_HANDLE camera, CamEventCallback callback,
                                                   void* context) {
  return f_.registerCallback(camera, callback, context);
}
std::int32_t DriverLibrary::CAM_SetTimeoutEx(CAM_HANDLE camera, std::int32_t mode,
                                             std::int32_t timeout) {
  return f_.setTimeout(camera, mode, timeout);
}
std::int32_t DriverLibrary::CAM_GetVersionEx(CAM_HANDLE camera, std::int32_t mode,
                                             std::int32_t kind, char* buffer) {
  return f_.getVersion(camera, mode, kind, buffer);
}
std::int32_t DriverLibrary::CAM_EST_SetBehaviorModeEx(CAM_HANDLE camera, std::int32_t one,
                                                      std::int32_t mode, std::int32_t zero) {
  return f_.setBehaviorMode(camera, one, mode, zero);
}
std::int32_t DriverLibrary::CAM_EST_UpdateEx(CAM_HANDLE camera, std::int32_t zero,
                                             const CamComponentImage* image) {
  return f_.update(camera, zero, image);
}
std::int32_t DriverLibrary::CAM_DeleteCameraEx(CAM_HANDLE camera, std::int32_t one) {
  return f_.deleteCamera(camera, one);
}

}  // namespace kx
