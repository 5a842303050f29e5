# Links an ELF plug-in module as hosts want it: only the symbols of `exports` (a version script)
# visible, bound at load, and needing nothing but the C library and its maths.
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
    # A sanitizer's runtime lives in the host executable, so a sanitized module has undefined
    # symbols by design, and it must share the C++ runtime the sanitizer intercepts.
    if(NOT QUELBOR_SANITIZE)
        target_link_options(${target} PRIVATE
            -Wl,--no-undefined -static-libstdc++ -static-libgcc)
    endif()
endfunction()
