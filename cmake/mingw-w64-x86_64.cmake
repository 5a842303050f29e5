# Cross-builds Quelbor.dll and its Windows tests for 64-bit Windows with Debian's mingw-w64:
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# scripts/test-windows.sh does this and runs the tests under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

# The posix-threads variant of the compilers: GoogleTest needs std::mutex, which the win32
# variant of GCC 12 lacks. Its one extra runtime, winpthread, is linked in with the others, so
# the DLL still needs nothing but system DLLs.
set(QUELBOR_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUELBOR_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUELBOR_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUELBOR_MINGW_TRIPLET}-windres)

# Headers, libraries and packages come from the target's tree, never from the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${QUELBOR_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs carry their runtimes too, so Wine runs them without a DLL search path.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# CTest and GoogleTest's discovery run the Windows programs through Wine, in a Wine prefix of
# the build's own (never the user's), quiet, and without offering to install .NET or a browser
# engine, which would wait for a click.
find_program(QUELBOR_WINE wine)
if(QUELBOR_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all
        WINEDLLOVERRIDES=mscoree,mshtml= ${QUELBOR_WINE})
endif()
