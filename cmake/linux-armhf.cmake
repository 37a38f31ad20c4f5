# 32-bit ARM Linux with hardware floating point (Raspberry Pi OS 32-bit, Debian armhf).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(SOLVANE_CROSS_TRIPLET arm-linux-gnueabihf)
set(SOLVANE_CROSS_DEB_ARCH armhf)
set(SOLVANE_CROSS_QEMU qemu-arm-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
# GCC notes wherever the passing of an 8-byte-aligned type changed in GCC 7.1 (a
# vector of the simulated device's line events): every object here is built by
# the one compiler, so the note says nothing.
set(CMAKE_CXX_FLAGS_INIT -Wno-psabi)
