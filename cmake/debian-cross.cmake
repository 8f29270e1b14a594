# What every cross build for a Debian architecture shares; each cmake/debian-ARCH.cmake sets
# DEBIAN_ARCHITECTURE (the package's architecture), CROSS_TRIPLET (the cross compiler's
# prefix, from Debian's g++-TRIPLET package), DEBIAN_MULTIARCH (the directory of the target's
# libraries under /usr/lib), CMAKE_SYSTEM_PROCESSOR and QEMU_TARGET (the qemu-user-static
# emulator qemu-QEMU_TARGET-static) and then includes this file.
#
#   cmake --workflow --preset arm64     builds, tests under the emulator and packages
#
# The tests, the programs under test included, run under the emulator, which takes the target's
# C library and C++ runtime from the cross compiler's own tree, before any of the target's
# libraries that the machine's own multiarch directories may hold. That tree has no character
# set modules (gconv), which the console tests' iconv needs: TARGET_GCONV_PATH names a directory
# of the target's own (tests/cross/run.sh unpacks them from Debian's libc6 for the target).
#
# zlib for the target comes from TARGET_LIBRARY_ROOT, a tree that holds Debian's zlib1g and
# zlib1g-dev for the target unpacked (tests/cross/run.sh makes it); without it, from the
# machine's own multiarch directories (zlib1g-dev:ARCH installed).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_CXX_COMPILER ${CROSS_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${QEMU_TARGET}-static -L /usr/${CROSS_TRIPLET})
if(TARGET_GCONV_PATH)
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -E GCONV_PATH=${TARGET_GCONV_PATH})
endif()

# Debian's zlib1g puts the library in /lib/MULTIARCH, and zlib1g-dev's libz.so names it there
# by its absolute path: an unpacked tree is linked against the library itself.
if(TARGET_LIBRARY_ROOT)
  set(target_zlib ${TARGET_LIBRARY_ROOT}/lib/${DEBIAN_MULTIARCH}/libz.so.1)
else()
  set(TARGET_LIBRARY_ROOT "")
  set(target_zlib /usr/lib/${DEBIAN_MULTIARCH}/libz.so)
endif()
set(ZLIB_INCLUDE_DIR ${TARGET_LIBRARY_ROOT}/usr/include CACHE PATH "zlib.h of the target")
set(ZLIB_LIBRARY ${target_zlib} CACHE FILEPATH "zlib of the target")
list(APPEND CMAKE_CROSSCOMPILING_EMULATOR
     -E LD_LIBRARY_PATH=/usr/${CROSS_TRIPLET}/lib:${TARGET_LIBRARY_ROOT}/lib/${DEBIAN_MULTIARCH})
