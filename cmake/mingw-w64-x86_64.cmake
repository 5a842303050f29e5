# Cross-builds Quelbor.dll and its Windows tests for 64-bit Windows with Debian's mingw-w64:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# scripts/test-windows.sh does this and runs the tests under Wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(QUELBOR_MINGW_TRIPLET x86_64-w64-mingw32)
set(QUELBOR_WINE_ARCH win64)
include(${CMAKE_CURRENT_LIST_DIR}/MingwW64.cmake)
