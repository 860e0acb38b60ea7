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
set(CPACK_PACKAGE_DESCRIPTION
    "Veltrano performs a power, log-off or lock action (or rings an alarm) when a countdown \
or a set date and time runs out. It shows the remaining time in a small overlay and in the \
tray, can remind with a sound and a flashing screen frame during the last minutes, and can \
start when the user logs on. The user interface is in Chinese.")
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

# Windows: `cpack` in the cross-build folder makes an installer with Debian's makensis
# (Veltrano-<version>-win64-setup.exe) and a .zip with the program alone.
if(WIN32)
  include(${PROJECT_SOURCE_DIR}/dist/windows/Packaging.cmake)
endif()

include(CPack)
