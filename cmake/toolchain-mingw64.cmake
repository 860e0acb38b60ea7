# Cross-builds 64-bit Windows programs on Linux with mingw-w64, for running under Wine:
#   cmake -S . -B build/windows-app -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
#   cmake -S tests/windows -B build/windows -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
# The posix thread model, because the win32 one of GCC 12 has no std::thread; the runtime is
# linked statically, because Wine would not find the compiler's DLLs.
# Qt for Windows is the one scripts/build-qt-windows.sh builds into its cache folder; the
# Win32 backend tests (tests/windows) need no Qt and build without it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The cached Qt for Windows, where the build script puts it (the script names the folder after
# its own recipe, so it is asked). A prefix given on the command line wins.
if(NOT VELTRANO_QT_WINDOWS_PREFIX)
  execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../scripts/build-qt-windows.sh --print-prefix
                  OUTPUT_VARIABLE VELTRANO_QT_WINDOWS_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE
                  ERROR_QUIET)
endif()
if(VELTRANO_QT_WINDOWS_PREFIX AND EXISTS ${VELTRANO_QT_WINDOWS_PREFIX}/.complete)
  set(VELTRANO_QT_WINDOWS_PREFIX ${VELTRANO_QT_WINDOWS_PREFIX} CACHE PATH "Qt for Windows (static, mingw-w64)")
  list(APPEND CMAKE_FIND_ROOT_PATH ${VELTRANO_QT_WINDOWS_PREFIX})
  list(APPEND CMAKE_PREFIX_PATH ${VELTRANO_QT_WINDOWS_PREFIX})
  # Qt's build tools (moc, rcc, uic) are the host's own of the same version.
  set(QT_HOST_PATH /usr)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()

# ctest runs the cross-built executables through Wine.
find_program(VELTRANO_WINE wine)
if(VELTRANO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELTRANO_WINE})
endif()
