# `cmake --install` for one user, as docs/installing.md shows it: the bundle lands in
# <prefix>/lib/lv2/Quelbor.lv2 holding exactly its three files, and linked into ~/.lv2 it is found
# on lilv's default LV2 path.
#
#   cmake -DBUILD_DIR=<build folder> -DHOME=<a fresh home folder> -DLV2INFO=<lv2info> -DURI=<uri>
#         -P InstallBundle.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/FileUri.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../support/InstallForOneUser.cmake)
install_for_one_user(${BUILD_DIR} ${HOME})
set(bundle ${HOME}/.local/lib/lv2/Quelbor.lv2)
file(GLOB installed RELATIVE ${bundle} ${bundle}/*)
list(SORT installed)
if(NOT installed STREQUAL "Quelbor.so;Quelbor.ttl;manifest.ttl")
    message(FATAL_ERROR "${bundle} holds [${installed}], not [Quelbor.so;Quelbor.ttl;manifest.ttl]")
endif()
file(MAKE_DIRECTORY ${HOME}/.lv2)
file(CREATE_LINK ${bundle} ${HOME}/.lv2/Quelbor.lv2 SYMBOLIC)
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LV2_PATH HOME=${HOME} ${LV2INFO} ${URI}
    OUTPUT_VARIABLE info RESULT_VARIABLE failed)
# lv2info prints the bundle's URI percent-encoded: it is compared as the path it names.
set(bundle_path "")
if(NOT failed AND info MATCHES "Bundle: +(file://[^\n]*)\n")
    path_of_file_uri("${CMAKE_MATCH_1}" bundle_path)
endif()
if(NOT bundle_path STREQUAL "${HOME}/.lv2/Quelbor.lv2/")
    message(FATAL_ERROR "lv2info did not find the bundle installed for one user:\n${info}")
endif()
file(REMOVE_RECURSE ${HOME})
