# Links an ELF plug-in module as hosts want it: only the symbols of `exports` (a version script)
# visible, bound at load, needing nothing but the C library and its maths, and carrying the
# project's version.
function(quelbor_link_plugin_module target exports)
    set_target_properties(${target} PROPERTIES
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        LINK_DEPENDS ${exports})
    # Bound at load (-z now): a host that loads the module lazily would otherwise have the
    # dynamic linker resolve sin and pow inside the first processing call, on its audio thread.
    target_link_options(${target} PRIVATE
        -Wl,--version-script=${exports}
        -Wl,--as-needed
        -Wl,-z,now)
    # The project's version for whoever holds the file, in the ELF note of package metadata
    # (`readelf -n` shows it): what the module answers hosts is fixed and does not carry it.
    target_link_options(${target} PRIVATE
        "SHELL:-Xlinker '--package-metadata={\"name\":\"quelbor\",\"version\":\"${PROJECT_VERSION}\"}'")
    # A sanitizer's runtime lives in the host executable, so a sanitized module has undefined
    # symbols by design, and it must share the C++ runtime the sanitizer intercepts.
    if(NOT QUELBOR_SANITIZE)
        target_link_options(${target} PRIVATE
            -Wl,--no-undefined -static-libstdc++ -static-libgcc)
    endif()
endfunction()

# A plug-in binary of one format, named Quelbor without a `lib` prefix, in `folder`:
# - built from `sources` on `libraries` (the bridge unless LINK names others), with the project's
#   warnings and no exception machinery, as the libraries it links are built;
# - on Windows, the GCC runtimes (libgcc, libstdc++, winpthread) linked inside it, so that it needs
#   only system DLLs; only the entry points marked dllexport leave a DLL;
# - on ELF systems, linked as quelbor_link_plugin_module says, with the version script `exports`;
# - on macOS, left to the caller, which makes the bundle.
#   quelbor_add_plugin_module(target OUTPUT_DIRECTORY folder EXPORTS version-script
#                             [LINK library...] SOURCES source...)
function(quelbor_add_plugin_module target)
    cmake_parse_arguments(PARSE_ARGV 1 module "" "OUTPUT_DIRECTORY;EXPORTS" "LINK;SOURCES")
    if(NOT module_LINK)
        set(module_LINK quelbor_bridge)
    endif()
    add_library(${target} MODULE ${module_SOURCES})
    target_link_libraries(${target} PRIVATE ${module_LINK})
    target_compile_options(${target} PRIVATE ${QUELBOR_WARNINGS} -fno-exceptions)
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME Quelbor
        PREFIX ""
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON
        LIBRARY_OUTPUT_DIRECTORY ${module_OUTPUT_DIRECTORY})
    if(WIN32)
        target_link_options(${target} PRIVATE -static)
    elseif(NOT APPLE)
        quelbor_link_plugin_module(${target} ${module_EXPORTS})
    endif()
endfunction()
