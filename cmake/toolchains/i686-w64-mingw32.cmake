# Cross build for 32-bit Windows (the windows-x86 preset); the settings are
# those of every MinGW-w64 target, in mingw-w64.cmake.
set(KX_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
