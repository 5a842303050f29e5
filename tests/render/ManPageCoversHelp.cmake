# Every option that `quelbor-render --help` names is described in the manual page, so that the page
# cannot fall behind the tool.
#
#   cmake -DRENDER=<quelbor-render> -DPAGE=<quelbor-render.1> -P ManPageCoversHelp.cmake
execute_process(COMMAND ${RENDER} --help OUTPUT_VARIABLE help RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${RENDER} --help failed")
endif()
# An option starts a word: "-h", "--plugin", not the "-bit" of "32-bit". Brackets go first, since
# CMake would read one in a list item as quoting the list's separators.
string(REGEX REPLACE "[][(),|\n]" " " words " ${help}")
string(REGEX MATCHALL " --?[A-Za-z][A-Za-z0-9-]*" options "${words}")
list(TRANSFORM options STRIP)
list(REMOVE_DUPLICATES options)
if(NOT options MATCHES "--help")
    message(FATAL_ERROR "found no options in the help:\n${help}")
endif()

# The page writes a hyphen in an option as \- (roff's minus sign, which man shows as -).
file(READ ${PAGE} page)
string(REPLACE "\\-" "-" page "${page}")
set(missing "")
foreach(option IN LISTS options)
    if(NOT page MATCHES "(^|[^A-Za-z0-9-])${option}([^A-Za-z0-9-]|$)")
        list(APPEND missing ${option})
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "${PAGE} does not describe ${missing}, which --help names")
endif()
message(STATUS "the page describes all of: ${options}")
