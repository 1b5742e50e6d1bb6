// Test support: whether this Windows program runs under Wine, whose system
// functions differ from Windows' own in places that the tests write down.
#pragma once

namespace kx::testing {

// True under Wine; false on Windows itself and on POSIX systems.
bool RunningUnderWine();

}  // namespace kx::testing
