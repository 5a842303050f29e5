# `cmake --install` for one user, as docs/installing.md shows it: the bundle lands in
# <prefix>/lib/vst3/Quelbor.vst3 holding exactly its binary for this machine, and linked into
# ~/.vst3 its binary is where VST3 hosts look for it.
#
#   cmake -DBUILD_DIR=<build folder> -DHOME=<a fresh home folder>
#         -DBINARY=<the binary's path in the bundle> -P InstallBundle.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/InstallForOneUser.cmake)
install_for_one_user(${BUILD_DIR} ${HOME})
set(bundle ${HOME}/.local/lib/vst3/Quelbor.vst3)
set(binary ${BINARY})
file(GLOB_RECURSE installed RELATIVE ${bundle} ${bundle}/*)
if(NOT installed STREQUAL binary)
    message(FATAL_ERROR "${bundle} holds [${installed}], not [${binary}]")
endif()
file(MAKE_DIRECTORY ${HOME}/.vst3)
file(CREATE_LINK ${bundle} ${HOME}/.vst3/Quelbor.vst3 SYMBOLIC)
if(NOT EXISTS ${HOME}/.vst3/Quelbor.vst3/${binary})
    message(FATAL_ERROR "no ${binary} in ${HOME}/.vst3/Quelbor.vst3")
endif()
file(REMOVE_RECURSE ${HOME})
