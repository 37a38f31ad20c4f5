# 64-bit ARM Linux (Raspberry Pi OS 64-bit, Debian arm64).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(SOLVANE_CROSS_TRIPLET aarch64-linux-gnu)
set(SOLVANE_CROSS_DEB_ARCH arm64)
set(SOLVANE_CROSS_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
