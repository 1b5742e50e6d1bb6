/*
 * Tests ResolveFunctions against a fake export table instead of a real library. FakeExports gives
 * each added name an address of its own. Each test compares the resolved table with those
 * addresses, covering every naming style, the preference for the plain name, and decorated names
 * with the wrong byte count.
 */
#include "camera/driver_library.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace kx {
namespace {

// The CAM_ functions and the names a 32-bit __stdcall driver exports them
// under: the bytes after '@' are those of its arguments (4 per argument).
struct Exported {
  const char* name;
  const char* compilerName;  // _name@N
  const char* mingwName;     // name@N
};
const Exported kFunctions[] = {
    {"CAM_EnumCameraEx", "_CAM_EnumCameraEx@16", "CAM_EnumCameraEx@16"},
    {"CAM_CreateCameraEx", "_CAM_CreateCameraEx@8", "CAM_CreateCameraEx@8"},
    {"CAM_GetLastErrorEx", "_CAM_GetLastErrorEx@12", "CAM_GetLastErrorEx@12"},
    {"CAM_RegisterCallbackEx", "_CAM_RegisterCallbackEx@12", "CAM_RegisterCallbackEx@12"},
    {"CAM_SetTimeoutEx", "_CAM_SetTimeoutEx@12", "CAM_SetTimeoutEx@12"},
    {"CAM_GetVersionEx", "_CAM_GetVersionEx@16", "CAM_GetVersionEx@16"},
    {"CAM_EST_SetBehaviorModeEx", "_CAM_EST_SetBehaviorModeEx@16", "CAM_EST_SetBehaviorModeEx@16"},
    {"CAM_EST_UpdateEx", "_CAM_EST_UpdateEx@12", "CAM_EST_UpdateEx@12"},
    {"CAM_DeleteCameraEx", "_CAM_DeleteCameraEx@8", "CAM_DeleteCameraEx@8"},
};

// A library's exports: each name at an address of its own.
class FakeExports {
 public:
  // Addresses come from cells_, one cell per name, so up to 64 names get distinct non-null
  // addresses.
  void Add(const std::string& name) { addresses_[name] = &cells_[addresses_.size()]; }
  void* Address(const std::string& name) const {
    auto found = addresses_.find(name);
    // An unknown name gives null, as an absent export does, which makes Resolve go on to the next
    // form.
    return found != addresses_.end() ? found->second : nullptr;
  }
  DriverLibrary::SymbolLookup Lookup() const {
    // The lambda captures this, so the FakeExports must outlive the lookup it returns; each test
    // uses both within one scope.
    return [this](const char* name) { return Address(name); };
  }

 private:
  char cells_[64] = {};
  std::map<std::string, void*> addresses_;
};

std::vector<void*> TableOf(const DriverLibrary::Functions& f) {
  // The order follows kFunctions, so table[i] lines up with kFunctions[i] in the comparison below.
  return {reinterpret_cast<void*>(f.enumCamera),      reinterpret_cast<void*>(f.createCamera),
          reinterpret_cast<void*>(f.getLastError),    reinterpret_cast<void*>(f.registerCallback),
          reinterpret_cast<void*>(f.setTimeout),      reinterpret_cast<void*>(f.getVersion),
          reinterpret_cast<void*>(f.setBehaviorMode), reinterpret_cast<void*>(f.update),
          reinterpret_cast<void*>(f.deleteCamera)};
}

// However the driver's compiler named its exports, every function is found.
TEST(DriverLibraryTest, FunctionsAreFoundUndecoratedOrStdcallDecorated) {
  struct Style {
    const char* what;
    // A pointer to one of Exported's three name fields, choosing the naming style for one pass of
    // the loop.
    const char* Exported::*name;
  };
  for (const Style& style :
       {Style{"undecorated", &Exported::name}, Style{"_name@N", &Exported::compilerName},
        Style{"name@N", &Exported::mingwName}}) {
    SCOPED_TRACE(style.what);
    FakeExports exports;
    for (const Exported& function : kFunctions) exports.Add(function.*style.name);
    DriverLibrary::Functions f{};
    // Seeded with text to show that ResolveFunctions clears missing before it resolves.
    std::string missing = "stale";
    ASSERT_TRUE(DriverLibrary::ResolveFunctions(exports.Lookup(), f, &missing)) << missing;
    EXPECT_EQ(missing, "");
    const std::vector<void*> table = TableOf(f);
    for (std::size_t i = 0; i < std::size(kFunctions); ++i) {
      EXPECT_EQ(table[i], exports.Address(kFunctions[i].*style.name)) << kFunctions[i].name;
    }
  }
}

// The name as it stands wins over a decorated one; a decorated name with
// other argument bytes is another function and is never taken.
TEST(DriverLibraryTest, UndecoratedNameWinsAndWrongArgumentBytesAreMissing) {
  FakeExports exports;
  for (const Exported& function : kFunctions) {
    exports.Add(function.compilerName);
    // CAM_SetTimeoutEx is exported only decorated, so it must be found by its second form while
    // the others resolve by their plain names.
    if (std::string(function.name) != "CAM_SetTimeoutEx") exports.Add(function.name);
  }
  DriverLibrary::Functions f{};
  std::string missing;
  ASSERT_TRUE(DriverLibrary::ResolveFunctions(exports.Lookup(), f, &missing));
  EXPECT_EQ(reinterpret_cast<void*>(f.enumCamera), exports.Address("CAM_EnumCameraEx"));
  EXPECT_EQ(reinterpret_cast<void*>(f.setTimeout), exports.Address("_CAM_SetTimeoutEx@12"));

  FakeExports wrong;
  for (const Exported& function : kFunctions) {
    if (std::string(function.name) != "CAM_GetVersionEx") wrong.Add(function.name);
  }
  // Neither 20 nor 12 is the 16 bytes GetVersion takes, so neither decorated name matches and the
  // function stays missing.
  wrong.Add("_CAM_GetVersionEx@20");
  wrong.Add("CAM_GetVersionEx@12");
  // f is reused from the first half; only the return value and missing are judged here.
  EXPECT_FALSE(DriverLibrary::ResolveFunctions(wrong.Lookup(), f, &missing));
  EXPECT_EQ(missing, "CAM_GetVersionEx") << "the message names the function, undecorated";
}

}  // namespace
}  // namespace kx
