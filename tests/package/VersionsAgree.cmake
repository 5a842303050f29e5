# The project's version (CMakeLists.txt) is the only one written by hand: the module's package
# metadata, `quelbor-render --version` and the manual page are made from it, and debian/changelog
# must name it as the upstream part of the package's version.
#
#   cmake -DVERSION=<project version> -DMODULE=<Quelbor.so> -DREADELF=<readelf>
#         -DRENDER=<quelbor-render> -DPAGE=<quelbor-render.1> -DCHANGELOG=<debian/changelog>
#         -P VersionsAgree.cmake
set(problems "")

function(compare what found)
    if(NOT found STREQUAL VERSION)
        set(problems "${problems}\n  ${what} says \"${found}\"" PARENT_SCOPE)
    endif()
endfunction()

function(first_match variable regex text)
    if(text MATCHES "${regex}")
        set(${variable} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    else()
        set(${variable} "(nothing)" PARENT_SCOPE)
    endif()
endfunction()

execute_process(COMMAND ${READELF} --notes ${MODULE} OUTPUT_VARIABLE notes)
first_match(module "Packaging Metadata: {[^\n]*\"version\":\"([^\"]*)\"" "${notes}")
compare("${MODULE}'s package metadata" "${module}")

execute_process(COMMAND ${RENDER} --version OUTPUT_VARIABLE printed)
first_match(render "^quelbor-render ([^\n]*)\n$" "${printed}")
compare("${RENDER} --version" "${render}")

file(STRINGS ${PAGE} title REGEX "^\\.TH ")
first_match(page "\"Quelbor ([^\"]*)\"" "${title}")
compare("the title line of ${PAGE}" "${page}")

# The newest entry comes first; after the upstream version, the Debian revision.
file(STRINGS ${CHANGELOG} entry LIMIT_COUNT 1)
first_match(changelog "^quelbor \\(([^)]*)-[^)-]+\\) " "${entry}")
compare("the newest entry of ${CHANGELOG}" "${changelog}")

if(problems)
    message(FATAL_ERROR "the project's version is ${VERSION}, but:${problems}")
endif()
message(STATUS "all say ${VERSION}")
