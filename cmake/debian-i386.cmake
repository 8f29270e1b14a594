# Cross-builds for Debian's i386: 32-bit PC.
set(DEBIAN_ARCHITECTURE i386)
set(CROSS_TRIPLET i686-linux-gnu)
set(DEBIAN_MULTIARCH i386-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(QEMU_TARGET i386)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
