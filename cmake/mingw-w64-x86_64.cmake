# Cross-builds the Windows console programs (BRISKA.EXE, QUILLOR.EXE) with Debian's MinGW-w64
# compiler, the variant with POSIX threads (package g++-mingw-w64-x86-64-posix):
#
#   cmake --workflow --preset windows
#
# CMakePresets.json names this file; the package and the zip for Windows boards come from
# cmake/windows_package.cmake.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
# GoogleTest, built here for the platform's contract tests, declares C as well.
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

# Libraries and headers come from the cross compiler's own tree, programs from the build
# machine.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# zlib from Debian's libz-mingw-w64-dev, linked in as everything else is, so that the programs
# need no zlib1.dll.
set(ZLIB_USE_STATIC_LIBS ON)
