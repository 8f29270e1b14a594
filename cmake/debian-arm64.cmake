# Cross-builds for Debian's arm64: 64-bit ARM (Raspberry Pi 3, 4 and 5 with a 64-bit system).
set(DEBIAN_ARCHITECTURE arm64)
set(CROSS_TRIPLET aarch64-linux-gnu)
set(DEBIAN_MULTIARCH aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(QEMU_TARGET aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
