/*
 * Loads the driver library at run time and fills a table of its CAM_ functions, trying each one
 * under its plain name and its two 32-bit __stdcall decorations. Open loads the file and reports a
 * library that is missing or cannot load. It then hands a symbol lookup to ResolveFunctions, and
 * only when every function resolves does it make a DriverLibrary owning the library and the table.
 * The byte counts used in decorated names are checked at compile time against the function pointer
 * types.
 */
#include "camera/driver_library.h"

#include "platform/environment.h"

namespace kx {
namespace {

// The bytes each function's arguments take on a 32-bit stack: every argument
// is a 32-bit integer or a pointer, 4 bytes each there.
constexpr int kEnumCameraBytes = 16;
constexpr int kCreateCameraBytes = 8;
constexpr int kGetLastErrorBytes = 12;
constexpr int kRegisterCallbackBytes = 12;
constexpr int kSetTimeoutBytes = 12;
constexpr int kGetVersionBytes = 16;
constexpr int kSetBehaviorModeBytes = 16;
constexpr int kUpdateBytes = 12;
constexpr int kDeleteCameraBytes = 8;

// The same counted from the declarations, where they are built for 32 bits,
// so that the table above cannot drift from cam_driver.h.
template <typename Function>
struct StackBytes;
// Matches only a function pointer type in the CAM_CALL convention, the form every Functions member
// has.
template <typename Result, typename... Arguments>
struct StackBytes<Result(CAM_CALL*)(Arguments...)> {
  // Each argument is rounded up to a 4-byte slot, (sizeof + 3) / 4 * 4, and the slots are summed:
  // createCamera's const char* and int32_t give 4 + 4 = 8 on a 32-bit build.
  static constexpr int value = (0 + ... + static_cast<int>((sizeof(Arguments) + 3) / 4 * 4));
};
template <typename Function>
constexpr bool TableAgrees(int bytes) {
  // Where pointers are not 4 bytes the check passes without counting, since the decorated names
  // describe a 32-bit stack only.
  return sizeof(void*) != 4 || StackBytes<Function>::value == bytes;
}
using F = DriverLibrary::Functions;
static_assert(TableAgrees<decltype(F::enumCamera)>(kEnumCameraBytes));
static_assert(TableAgrees<decltype(F::createCamera)>(kCreateCameraBytes));
static_assert(TableAgrees<decltype(F::getLastError)>(kGetLastErrorBytes));
static_assert(TableAgrees<decltype(F::registerCallback)>(kRegisterCallbackBytes));
static_assert(TableAgrees<decltype(F::setTimeout)>(kSetTimeoutBytes));
static_assert(TableAgrees<decltype(F::getVersion)>(kGetVersionBytes));
static_assert(TableAgrees<decltype(F::setBehaviorMode)>(kSetBehaviorModeBytes));
static_assert(TableAgrees<decltype(F::update)>(kUpdateBytes));
static_assert(TableAgrees<decltype(F::deleteCamera)>(kDeleteCameraBytes));

template <typename Function>
void Resolve(const DriverLibrary::SymbolLookup& symbol, const char* name, int argumentBytes,
             Function& function, std::string* missing) {
  // Reset first, so an address already in the caller's table is not kept when no name matches.
  function = nullptr;
  // Names are tried in DriverSymbolNames order, so an undecorated export wins when a decorated one
  // also exists.
  for (const std::string& exported : DriverSymbolNames(name, argumentBytes)) {
    function = reinterpret_cast<Function>(symbol(exported.c_str()));
    if (function != nullptr) return;
  }
  // Only the first missing function is named; later misses keep that name, and the remaining
  // functions are still looked up.
  if (missing->empty()) *missing = name;
}

}  // namespace

std::vector<std::string> DriverSymbolNames(const std::string& name, int argumentBytes) {
  const std::string bytes = "@" + std::to_string(argumentBytes);
  // For "CAM_SetTimeoutEx" and 12 this gives "CAM_SetTimeoutEx", "_CAM_SetTimeoutEx@12" and
  // "CAM_SetTimeoutEx@12".
  return {name, "_" + name + bytes, name + bytes};
}

std::string DriverLibraryFromEnvironment() {
  const std::string named = platform::EnvironmentVariable("KXUPDATE_DRIVER").value_or("");
  return !named.empty() ? named : DefaultDriverLibraryName();
}

std::string DefaultDriverLibraryName() { return platform::SharedLibraryFileName("Tessera"); }

// Both names come from the build, which makes the simulated board's library.
std::string SimulatedBoardLibraryName() { return KX_SIMULATED_BOARD_FILE_NAME; }

bool DriverLibrary::ResolveFunctions(const SymbolLookup& symbol, Functions& f,
                                     std::string* missing) {
  // Cleared first because Resolve writes only into an empty string: a leftover text would both
  // hide the real missing name and make the result false.
  missing->clear();
  Resolve(symbol, "CAM_EnumCameraEx", kEnumCameraBytes, f.enumCamera, missing);
  Resolve(symbol, "CAM_CreateCameraEx", kCreateCameraBytes, f.createCamera, missing);
  Resolve(symbol, "CAM_GetLastErrorEx", kGetLastErrorBytes, f.getLastError, missing);
  Resolve(symbol, "CAM_RegisterCallbackEx", kRegisterCallbackBytes, f.registerCallback, missing);
  Resolve(symbol, "CAM_SetTimeoutEx", kSetTimeoutBytes, f.setTimeout, missing);
  Resolve(symbol, "CAM_GetVersionEx", kGetVersionBytes, f.getVersion, missing);
  Resolve(symbol, "CAM_EST_SetBehaviorModeEx", kSetBehaviorModeBytes, f.setBehaviorMode, missing);
  Resolve(symbol, "CAM_EST_UpdateEx", kUpdateBytes, f.update, missing);
  Resolve(symbol, "CAM_DeleteCameraEx", kDeleteCameraBytes, f.deleteCamera, missing);
  return missing->empty();
}

std::unique_ptr<DriverLibrary> DriverLibrary::Open(const std::string& named, std::string* error) {
  platform::LibraryOpening opening = platform::OpenDynamicLibrary(named);
  const std::string& path = opening.path;
  switch (opening.problem) {
    case platform::LibraryProblem::kNone:
      break;
    case platform::LibraryProblem::kNotFound:
      // A null error pointer gets no text, but the result is still null.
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
  // Only kNone reaches this point; every other problem has already returned.
  const platform::DynamicLibrary& library = *opening.library;
  Functions f{};
  std::string missing;
  // The lambda holds the library by reference and is used only within this call, before the
  // library is moved into the new object.
  if (!ResolveFunctions([&library](const char* name) { return library.Symbol(name); }, f,
                        &missing)) {
    if (error) {
      *error = "the driver library " + named + " has no function " + missing +
               (path != named ? " (it was found at " + path + ")" : "");
    }
    return nullptr;
  }
  // The constructor is private, so make_unique cannot reach it and the object is made with new.
  return std::unique_ptr<DriverLibrary>(new DriverLibrary(std::move(opening.library), f));
}

DriverLibrary::~DriverLibrary() = default;

bool DriverLibrary::IsSimulatedBoard() const {
  // Decided by the library's internal name compared with the build's constant, not by the file
  // name it was opened under.
  return library_->InternalName() == KX_SIMULATED_BOARD_INTERNAL_NAME;
}

// No pointer here needs a null check, because Open makes no object unless every function resolved.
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
