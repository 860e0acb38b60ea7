# The Debian package: `cpack -G DEB` in the build folder packs what `cmake --install` puts
# in place, for the /usr prefix.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
endif()
set(CPACK_PACKAGE_NAME veltrano)
set(CPACK_PACKAGE_VENDOR "The Veltrano developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Veltrano developers <developers@veltrano.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.veltrano.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "scheduled power, log-off and lock actions")
# Lines of at most 80 characters, as Debian's tools show them.
set(CPACK_PACKAGE_DESCRIPTION
    "Veltrano performs a power, log-off or lock action (or rings an alarm) when a
countdown or a set date and time runs out. It shows the remaining time in a
small overlay and in the tray, can remind with a sound and a flashing screen
frame during the last minutes, and can start when the user logs on. It can
be started from a terminal or a launcher with a schedule (see veltrano(1)).
The user interface is in Chinese.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
# The libraries the executable links, with their versions, from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The Chinese texts are drawn in a Song face.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-arphic-uming")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# What Debian's policy asks of every package: the copyright in its machine-readable form, a
# changelog (compressed without a time stamp, so that two builds give the same package), and
# the reasons for the checker's findings that stay.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  include(GNUInstallDirs)
  find_program(VELTRANO_GZIP gzip REQUIRED)
  set(debian_changelog ${PROJECT_BINARY_DIR}/dist/debian/changelog.gz)
  add_custom_command(OUTPUT ${debian_changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/dist/debian
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/dist/debian/changelog changelog
    COMMAND ${VELTRANO_GZIP} -9nf changelog
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/dist/debian
    DEPENDS ${PROJECT_SOURCE_DIR}/dist/debian/changelog
    VERBATIM)
  add_custom_target(veltrano_debian_changelog ALL DEPENDS ${debian_changelog})
  install(FILES ${PROJECT_SOURCE_DIR}/dist/debian/copyright ${debian_changelog}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/veltrano)
  install(FILES ${PROJECT_SOURCE_DIR}/dist/debian/lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME veltrano)
endif()

# Windows: `cpack` in the cross-build folder makes an installer with Debian's makensis
# (Veltrano-<version>-win64-setup.exe) and a .zip with the program alone.
if(WIN32)
  include(${PROJECT_SOURCE_DIR}/dist/windows/Packaging.cmake)
endif()

include(CPack)
