# Installing kxupdate and DERadori, and the Debian package (cpack -G DEB).
#
# The installed layout, under CMAKE_INSTALL_PREFIX (/usr for the package):
#   bin/kxupdate, bin/DERadori
#   lib/kxupdate/libkxsim.so          the simulated board, a private folder
#   share/man/man1/kxupdate.1.gz, DERadori.1.gz
#   share/bash-completion/completions/kxupdate
#   share/applications/deradori.desktop
#   share/icons/hicolor/64x64/apps/deradori.png
#   share/doc/kxupdate/               README.md, docs/, simboard/README.md,
#                                     samples/, copyright, changelog.gz
#   lib/tmpfiles.d/kxupdate.conf      the board lock folder /run/lock/kxupdate
#
# The simulated board's folder is lib/kxupdate, not the multiarch libdir
# (lib/x86_64-linux-gnu) that GNUInstallDirs picks for /usr: kxupdate
# --simulate looks for it in ../lib/kxupdate/ beside its own folder
# (cli/driver_choice.cpp), and it must never lie on the library path, where
# a bare name would load it as the real driver.
include(GNUInstallDirs)

set(KX_INSTALL_PRIVATE_LIBDIR "lib/kxupdate")
file(RELATIVE_PATH kx_sim_from_bin "/root/${CMAKE_INSTALL_BINDIR}" "/root/${KX_INSTALL_PRIVATE_LIBDIR}")
if(NOT kx_sim_from_bin STREQUAL "../lib/kxupdate")
  message(FATAL_ERROR "CMAKE_INSTALL_BINDIR is ${CMAKE_INSTALL_BINDIR}: kxupdate --simulate "
                      "finds the simulated board only in ../lib/kxupdate/ from its own folder, "
                      "so the programs must be installed in bin/")
endif()
set(KX_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/kxupdate")
# The Maintainer of the package and the author of its changelog entry (the
# .example address is a stand-in: set the real one when publishing).
set(KX_PACKAGE_MAINTAINER "KX58 developer <dev@kx58.example>" CACHE STRING
    "The Maintainer field of the Debian package")

# Nothing installed carries the build tree's run path.
set_target_properties(kxupdate kxsim PROPERTIES INSTALL_RPATH "")

install(TARGETS kxupdate RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET DERadori)
  set_target_properties(DERadori PROPERTIES INSTALL_RPATH "")
  install(TARGETS DERadori RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/deradori.desktop
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/res/app_icon.png
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/64x64/apps
          RENAME deradori.png)
endif()
# A shared library loaded with dlopen, not run: no execute bit.
install(TARGETS kxsim
        LIBRARY DESTINATION ${KX_INSTALL_PRIVATE_LIBDIR}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

install(FILES ${PROJECT_SOURCE_DIR}/contrib/bash-completion/kxupdate
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/kxupdate.tmpfiles
        DESTINATION lib/tmpfiles.d RENAME kxupdate.conf)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${KX_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${KX_INSTALL_DOCDIR}/docs
        PATTERN man EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/simboard/README.md DESTINATION ${KX_INSTALL_DOCDIR}/simboard)
# The samples are data to copy from: no execute bit, also on generate.py.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/samples/ DESTINATION ${KX_INSTALL_DOCDIR}/samples
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

# The manual pages (mdoc, with the version filled in) and the package's
# changelog, compressed as Debian wants them: gzip -9, no name or time stamp.
set(kx_compressed)
foreach(page kxupdate.1 DERadori.1)
  configure_file(${PROJECT_SOURCE_DIR}/docs/man/${page}.in ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
  list(APPEND kx_compressed ${PROJECT_BINARY_DIR}/man/${page})
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog
               @ONLY)
list(APPEND kx_compressed ${PROJECT_BINARY_DIR}/packaging/changelog)
set(kx_compressed_outputs)
foreach(file ${kx_compressed})
  add_custom_command(OUTPUT ${file}.gz
    COMMAND gzip -9nkf ${file}
    DEPENDS ${file}
    VERBATIM)
  list(APPEND kx_compressed_outputs ${file}.gz)
endforeach()
add_custom_target(kx_compressed_docs ALL DEPENDS ${kx_compressed_outputs})
install(FILES ${PROJECT_BINARY_DIR}/man/kxupdate.1.gz ${PROJECT_BINARY_DIR}/man/DERadori.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/packaging/changelog.gz DESTINATION ${KX_INSTALL_DOCDIR})

if(KX_BUILD_TESTS)
  # The man page names every command and option that kxupdate's help does.
  add_test(NAME kxupdate_man_test
    COMMAND python3 ${PROJECT_SOURCE_DIR}/docs/man/kxupdate_man_test.py $<TARGET_FILE:kxupdate>
            ${PROJECT_BINARY_DIR}/man/kxupdate.1 ${PROJECT_BINARY_DIR}/man/DERadori.1)
  # The completion function, driven as bash drives it.
  add_test(NAME kxupdate_completion_test
    COMMAND bash ${PROJECT_SOURCE_DIR}/contrib/bash-completion/kxupdate_completion_test.sh
            $<TARGET_FILE:kxupdate> $<TARGET_FILE:kxsim>)
  # The desktop entry, judged by freedesktop's own validator.
  add_test(NAME deradori_desktop_test
    COMMAND desktop-file-validate ${PROJECT_SOURCE_DIR}/packaging/deradori.desktop)
  set_tests_properties(kxupdate_man_test kxupdate_completion_test deradori_desktop_test
    PROPERTIES TIMEOUT 300)
endif()

# cpack -G DEB (scripts/package).
set(CPACK_PACKAGE_NAME kxupdate)
set(CPACK_PACKAGE_VENDOR "KX58 updater developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "firmware updater for KX58 cameras and their PCI boards")
set(CPACK_PACKAGE_CONTACT "${KX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KX_PACKAGE_MAINTAINER}")
# The extended description; cpack puts the summary above it, indents every
# line and turns the empty line into " .".
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Writes the two FPGA configurations, the application firmware and the boot
firmware of a KX58 CCD camera and its PCI interface board from an update
package (DERadori.kx) or from loose component files.

The package holds kxupdate, the terminal tool (update, board list, installed
versions, driver error table, package inspection and rebuild), DERadori, the
Qt wizard, and a simulated board (kxupdate --simulate) to try both without
hardware. The vendor's driver library is not part of it.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own Japanese texts for the wizard's standard buttons.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-translations-l10n)
# Our own maintainer scripts; cpack would otherwise add ldconfig calls for
# the simulated board, which is not on the library path.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/postinst
    ${PROJECT_SOURCE_DIR}/packaging/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
