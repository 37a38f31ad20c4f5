# Cross build for a Debian architecture with Debian's cross toolchain and the
# foreign architecture's libraries installed beside this machine's (multiarch).
# Included by the per-architecture toolchain files, which set:
#   SOLVANE_CROSS_TRIPLET  the GNU triplet (aarch64-linux-gnu)
#   SOLVANE_CROSS_DEB_ARCH the Debian architecture (arm64)
#   SOLVANE_CROSS_QEMU     the user-mode emulator that runs its programs here
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${SOLVANE_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${SOLVANE_CROSS_TRIPLET}-g++)
# Packages are looked up under lib/<triplet>, where multiarch puts the foreign
# libraries and their CMake files.
set(CMAKE_LIBRARY_ARCHITECTURE ${SOLVANE_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH /usr/${SOLVANE_CROSS_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${SOLVANE_CROSS_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
# Qt's code generators (moc, rcc) are this machine's.
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu/cmake)
# The target's programs (tests, the man page's --help) run here under qemu-user
# with the target architecture's own loader and libraries (multiarch, as on the
# device). Not -L /usr/<triplet>: the cross toolchain's loader there is another
# build of the C library than the multiarch libc.so.6 the emulator falls back
# to, and with the two mixed every program that starts a thread crashes or spins.
set(CMAKE_CROSSCOMPILING_EMULATOR ${SOLVANE_CROSS_QEMU} -L /)
set(SOLVANE_DEB_ARCH ${SOLVANE_CROSS_DEB_ARCH})
