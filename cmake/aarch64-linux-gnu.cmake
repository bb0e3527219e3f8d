# Cross-building the Linux program for 64-bit ARM on Debian: GCC's aarch64 cross compiler
# (g++-aarch64-linux-gnu) against Debian's multiarch arm64 libraries (libsdl2-dev:arm64 and the
# rest, in /usr/lib/aarch64-linux-gnu), found through the arm64 pkg-config.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config)
# Only the arm64 libraries' folders, never the build machine's x86-64 ones.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
# Tests run under qemu's user-mode emulator (qemu-user-static), which finds the arm64 loader and
# libraries where Debian's multiarch packages put them.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static)
