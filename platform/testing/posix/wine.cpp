/*
 * POSIX form of RunningUnderWine: no Wine here, so always false.
 */
#include "platform/testing/wine.h"

namespace kx::testing {

bool RunningUnderWine() { return false; }

}  // namespace kx::testing
