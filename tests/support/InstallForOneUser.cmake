# For the install tests' scripts (cmake -P): `cmake --install` of the build folder `build_dir` into
# `home`/.local, as docs/installing.md shows it for one user, in a home folder made fresh for it.
function(install_for_one_user build_dir home)
    file(REMOVE_RECURSE ${home})
    execute_process(COMMAND ${CMAKE_COMMAND} --install ${build_dir} --prefix ${home}/.local
        OUTPUT_QUIET RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "cmake --install failed")
    endif()
endfunction()
