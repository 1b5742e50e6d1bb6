# Cross build for 64-bit Windows (the windows-x64 preset); the settings are
# those of every MinGW-w64 target, in mingw-w64.cmake.
set(KX_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
