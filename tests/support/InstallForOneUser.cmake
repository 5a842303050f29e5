# Included by the install tests: `cmake --install` of the build folder BUILD_DIR for one user,
# into the fresh home folder HOME (a folder of the test's own, emptied first), with the prefix
# the README shows, ~/.local.
function(quelbor_install_for_one_user)
    file(REMOVE_RECURSE ${HOME})
    execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${HOME}/.local
        OUTPUT_QUIET RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cmake --install failed")
    endif()
endfunction()
