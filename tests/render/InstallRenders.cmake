# `cmake --install` into a fresh prefix: the plug-in lands in lib/vst, the tool in bin, its
# manual page in share/man/man1 and the documents and the demo in share/doc/quelbor, and the
# installed tool finds the installed plug-in by default and renders the installed demo with it,
# which is the demo of the sources.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    OUTPUT_QUIET RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cmake --install failed")
endif()
set(installed_demo ${PREFIX}/share/doc/quelbor/examples/demo.mid)
foreach(installed bin/quelbor-render lib/vst/Quelbor.so share/man/man1/quelbor-render.1
        share/doc/quelbor/README.md share/doc/quelbor/CHANGELOG.md
        share/doc/quelbor/examples/demo.mid)
    if(NOT EXISTS ${PREFIX}/${installed})
        message(FATAL_ERROR "${installed} was not installed")
    endif()
endforeach()
execute_process(COMMAND ${PREFIX}/bin/quelbor-render --info OUTPUT_VARIABLE info
    RESULT_VARIABLE failed)
if(failed OR NOT info MATCHES "plug-in: +${PREFIX}/lib/vst/Quelbor.so\n")
    message(FATAL_ERROR "the installed tool did not find the installed plug-in:\n${info}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${installed_demo} ${DEMO}
    RESULT_VARIABLE differs)
if(differs)
    message(FATAL_ERROR "the installed ${installed_demo} is not ${DEMO}")
endif()
execute_process(COMMAND ${PREFIX}/bin/quelbor-render --quiet ${installed_demo} ${PREFIX}/demo.wav
    RESULT_VARIABLE failed)
if(failed OR NOT EXISTS ${PREFIX}/demo.wav)
    message(FATAL_ERROR "the installed tool could not render ${installed_demo}")
endif()
file(REMOVE_RECURSE ${PREFIX})
