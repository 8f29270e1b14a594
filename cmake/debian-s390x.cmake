# Cross-builds for Debian's s390x: IBM Z, big-endian.
set(DEBIAN_ARCHITECTURE s390x)
set(CROSS_TRIPLET s390x-linux-gnu)
set(DEBIAN_MULTIARCH s390x-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(QEMU_TARGET s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
