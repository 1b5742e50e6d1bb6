# The Windows ZIP (cpack -G ZIP in build/windows-x64 or build/windows-x86),
# one per target, kxupdate-<version>-windows-<x64|x86>.zip, whose folder holds:
#   kxupdate.exe
#   DERadori.exe               the wizard: win32app/ adds its own rule,
#                              install(TARGETS DERadori RUNTIME DESTINATION .)
#   simulated/Tessera.dll      the simulated board, in a folder of its own:
#                              beside the programs it would be loaded as the
#                              real driver, which belongs in the programs'
#                              folder or the system folder (README)
#   README.md, LICENSE.txt
# The programs are linked statically: no MinGW DLL travels with them.
# Linux's install rules and Debian package live in cmake/Packaging.cmake.
if(WIN32)
  install(TARGETS kxupdate RUNTIME DESTINATION .)
  # The DLL only; its import library is for linking against it, which
  # nobody does.
  install(TARGETS kxsim
          RUNTIME DESTINATION simulated
          ARCHIVE DESTINATION lib COMPONENT import-libraries EXCLUDE_FROM_ALL)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(kx_windows_architecture x64)
  else()
    set(kx_windows_architecture x86)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_NAME kxupdate)
  set(CPACK_PACKAGE_VENDOR "KX58 updater developers")
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_FILE_NAME "kxupdate-${PROJECT_VERSION}-windows-${kx_windows_architecture}")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # The builds carry debug information (RelWithDebInfo); the ZIP does not.
  set(CPACK_STRIP_FILES ON)
  set(CPACK_COMPONENTS_ALL Unspecified)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
  include(CPack)
endif()
