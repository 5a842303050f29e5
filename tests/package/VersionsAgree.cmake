# The project's version (CMakeLists.txt) is the only one written by hand: the modules' package
# metadata, `quelbor-render --version`, the manual page and the LV2 description are made from it,
# the newest entry of the upstream changelog must name it, and debian/changelog must name it as
# the upstream part of the package's version.
#
#   cmake -DVERSION=<project version> -DMODULES=<Quelbor.so files> -DREADELF=<readelf>
#         -DRENDER=<quelbor-render> -DPAGE=<quelbor-render.1> -DLV2_DESCRIPTION=<Quelbor.ttl>
#         -DUPSTREAM_CHANGELOG=<CHANGELOG.md> -DCHANGELOG=<debian/changelog>
#         -P VersionsAgree.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/Lv2Version.cmake)

set(problems "")

function(compare what found expected)
    if(NOT found STREQUAL expected)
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

# The note's text as a string, which GNU's readelf and LLVM's both show (only GNU's decodes the
# note).
foreach(module IN LISTS MODULES)
    execute_process(COMMAND ${READELF} --string-dump=.note.package ${module}
        OUTPUT_VARIABLE notes ERROR_QUIET)
    first_match(metadata "{[^\n]*\"version\":\"([^\"]*)\"" "${notes}")
    compare("${module}'s package metadata" "${metadata}" ${VERSION})
endforeach()

execute_process(COMMAND ${RENDER} --version OUTPUT_VARIABLE printed)
first_match(render "^quelbor-render ([^\n]*)\n$" "${printed}")
compare("${RENDER} --version" "${render}" ${VERSION})

file(STRINGS ${PAGE} title REGEX "^\\.TH ")
first_match(page "\"Quelbor ([^\"]*)\"" "${title}")
compare("the title line of ${PAGE}" "${page}" ${VERSION})

# LV2 versions have no major part, and the project's version maps onto their two parts.
file(READ ${LV2_DESCRIPTION} description)
first_match(minor "lv2:minorVersion ([0-9]+) ;" "${description}")
first_match(micro "lv2:microVersion ([0-9]+) ;" "${description}")
quelbor_lv2_version(${VERSION} expected_minor expected_micro)
compare("${LV2_DESCRIPTION}, as minor.micro," "${minor}.${micro}"
    ${expected_minor}.${expected_micro})

# The upstream changelog names its newest release in its first heading, "## VERSION (DATE)".
file(STRINGS ${UPSTREAM_CHANGELOG} release REGEX "^## " LIMIT_COUNT 1)
first_match(upstream "^## ([^ ]+) \\([0-9]+-[0-9]+-[0-9]+\\)$" "${release}")
compare("the newest entry of ${UPSTREAM_CHANGELOG}" "${upstream}" ${VERSION})

# The newest entry comes first; after the upstream version, the Debian revision.
file(STRINGS ${CHANGELOG} entry LIMIT_COUNT 1)
first_match(changelog "^quelbor \\(([^)]*)-[^)-]+\\) " "${entry}")
compare("the newest entry of ${CHANGELOG}" "${changelog}" ${VERSION})

if(problems)
    message(FATAL_ERROR "the project's version is ${VERSION}, but:${problems}")
endif()
message(STATUS "all say ${VERSION}")
