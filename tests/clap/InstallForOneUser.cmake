# `cmake --install` for one user, as docs/installing.md shows it: Quelbor.clap lands in
# <prefix>/lib/clap as built, and the link the page makes in ~/.clap, the folder CLAP hosts
# search, leads to it.
#
#   cmake -DBUILD_DIR=<build folder> -DHOME=<a fresh home folder> -DMODULE=<the built Quelbor.clap>
#         -P InstallForOneUser.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/InstallForOneUser.cmake)
install_for_one_user(${BUILD_DIR} ${HOME})
set(installed ${HOME}/.local/lib/clap/Quelbor.clap)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${MODULE} ${installed}
    RESULT_VARIABLE different)
if(different)
    message(FATAL_ERROR "${installed} is missing or is not the built ${MODULE}")
endif()
execute_process(COMMAND sh -c "mkdir -p ~/.clap && ln -sf ~/.local/lib/clap/Quelbor.clap ~/.clap/Quelbor.clap"
    RESULT_VARIABLE failed)
get_filename_component(linked ${HOME}/.clap/Quelbor.clap REALPATH)
get_filename_component(target ${installed} REALPATH)
if(failed OR NOT linked STREQUAL target)
    message(FATAL_ERROR "~/.clap/Quelbor.clap leads to ${linked}, not to ${target}")
endif()
file(REMOVE_RECURSE ${HOME})
