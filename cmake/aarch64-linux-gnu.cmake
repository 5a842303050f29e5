# Cross-builds Quelbor.so and its tests for 64-bit ARM Linux with Debian's cross compiler:
#   cmake -S . -B build-arm64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
# scripts/test-arm64.sh does this and runs the tests under qemu's user-mode emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(QUELBOR_ARM64_TRIPLET aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${QUELBOR_ARM64_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${QUELBOR_ARM64_TRIPLET}-g++)

# Headers, libraries and packages come from the target's tree, never from the build machine's.
set(QUELBOR_ARM64_ROOT /usr/${QUELBOR_ARM64_TRIPLET})
set(CMAKE_FIND_ROOT_PATH ${QUELBOR_ARM64_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest and GoogleTest's discovery run the ARM programs through qemu, named here rather than
# left to binfmt_misc, which may not be set up (in a container it usually is not). -L is where
# the emulated programs find the ARM dynamic loader and libraries.
find_program(QUELBOR_QEMU_AARCH64 qemu-aarch64)
if(QUELBOR_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QUELBOR_QEMU_AARCH64} -L ${QUELBOR_ARM64_ROOT})
endif()
