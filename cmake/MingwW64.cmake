# What the two Windows toolchain files share; each sets QUELBOR_MINGW_TRIPLET, QUELBOR_WINE_ARCH
# and CMAKE_SYSTEM_PROCESSOR, then includes this.
set(CMAKE_SYSTEM_NAME Windows)

# The posix-threads variant of the compilers: GoogleTest needs std::mutex, which the win32
# variant of GCC 12 lacks. Its one extra runtime, winpthread, is linked in with the others, so
# the DLL still needs nothing but system DLLs.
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
# the build's own (never the user's) made for the build's Windows (win64 or win32), quiet, and
# without offering to install .NET or a browser engine, which would wait for a click.
find_program(QUELBOR_WINE wine)
if(QUELBOR_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEARCH=${QUELBOR_WINE_ARCH}
        WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml= ${QUELBOR_WINE})
endif()
