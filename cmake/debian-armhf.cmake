# Cross-builds for Debian's armhf: 32-bit ARM with hardware floating point (Raspberry Pi 2
# and later with a 32-bit system).
set(DEBIAN_ARCHITECTURE armhf)
set(CROSS_TRIPLET arm-linux-gnueabihf)
set(DEBIAN_MULTIARCH arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(QEMU_TARGET arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
