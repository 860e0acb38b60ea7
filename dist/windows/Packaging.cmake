# The installer and the archive for Windows, made by CPack (included by cmake/Packaging.cmake):
#   NSIS  Veltrano-<version>-win64-setup.exe: installs into Program Files, adds a Start-menu
#         shortcut and an uninstaller registered with Windows; `/S` installs silently.
#   ZIP   Veltrano-<version>-win64.zip: the program and its licence texts, to run from anywhere.
set(CPACK_GENERATOR NSIS ZIP)
# Everything at the top of the installation folder, not under the Debian package's /usr.
unset(CPACK_PACKAGING_INSTALL_PREFIX)
set(CPACK_PACKAGE_FILE_NAME Veltrano-${PROJECT_VERSION}-win64)
# The installer's name ends in -setup; the file name is set per generator.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackPerGenerator.cmake)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Veltrano)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Veltrano)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_EXECUTABLES veltrano Veltrano)

# A 64-bit installer, like the program: it sees the 64-bit registry and Program Files as the
# program does, and it runs where only 64-bit programs run (Wine without its 32-bit part).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_PACKAGE_NAME Veltrano)
set(CPACK_NSIS_DISPLAY_NAME Veltrano)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_INSTALLED_ICON_NAME veltrano.exe)
set(CPACK_NSIS_MUI_ICON ${VELTRANO_ICO})
set(CPACK_NSIS_MUI_UNIICON ${VELTRANO_ICO})
set(CPACK_NSIS_URL_INFO_ABOUT ${CPACK_PACKAGE_HOMEPAGE_URL})
set(CPACK_NSIS_CONTACT ${CPACK_PACKAGE_CONTACT})
# Start at log-on is the program's own Run value: it goes with the program, and only when it
# names this installation's program.
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS
    "!include '${CMAKE_CURRENT_LIST_DIR}/remove-run-value.nsh'")
