# Cross-builds Quelbor.dll and its Windows tests for 32-bit Windows with Debian's mingw-w64:
#   cmake -S . -B build-windows-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
# scripts/test-windows.sh i686 does this and runs the tests under 32-bit Wine.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(QUELBOR_MINGW_TRIPLET i686-w64-mingw32)
set(QUELBOR_WINE_ARCH win32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwW64.cmake)

# GCC computes in the x87 registers on 32-bit x86 by default, with more precision than a double
# holds, so its phases would round otherwise than the 64-bit builds'; SSE2 arithmetic rounds
# every operation to a double as they do.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
