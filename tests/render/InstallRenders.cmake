# `cmake --install` into a fresh prefix: the plug-in lands in lib/vst, the tool in bin and its
# manual page in share/man/man1, and the installed tool finds the installed plug-in by default and
# renders the demo with it.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
    OUTPUT_QUIET RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cmake --install failed")
endif()
foreach(installed bin/quelbor-render lib/vst/Quelbor.so share/man/man1/quelbor-render.1)
    if(NOT EXISTS ${PREFIX}/${installed})
        message(FATAL_ERROR "${installed} was not installed")
    endif()
endforeach()
execute_process(COMMAND ${PREFIX}/bin/quelbor-render --info OUTPUT_VARIABLE info
    RESULT_VARIABLE failed)
if(failed OR NOT info MATCHES "plug-in: +${PREFIX}/lib/vst/Quelbor.so\n")
    message(FATAL_ERROR "the installed tool did not find the installed plug-in:\n${info}")
endif()
execute_process(COMMAND ${PREFIX}/bin/quelbor-render --quiet ${DEMO} ${PREFIX}/demo.wav
    RESULT_VARIABLE failed)
if(failed OR NOT EXISTS ${PREFIX}/demo.wav)
    message(FATAL_ERROR "the installed tool could not render ${DEMO}")
endif()
file(REMOVE_RECURSE ${PREFIX})
