# Every option that `quelbor-render --help` names is described in the manual page, and the page's
# synopsis, as man shows it, has the help's usage lines, one a mode, so that the page cannot fall
# behind the tool.
#
#   cmake -DRENDER=<quelbor-render> -DPAGE=<quelbor-render.1> -DGROFF=<groff>
#         -P ManPageCoversHelp.cmake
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

# The help writes a value in capitals (PATH) where the page sets it in italics (path), so the lines
# are compared as one case. The page is laid out wide enough for no line of its synopsis to wrap.
function(lines_from variable text first)
    string(FIND "${text}" "${first}" start)
    string(SUBSTRING "${text}" ${start} -1 text)
    string(FIND "${text}" "\n\n" end)
    string(SUBSTRING "${text}" 0 ${end} text)
    string(REGEX REPLACE "(^|\n) +" "\\1" text "${text}")
    string(TOLOWER "${text}" text)
    set(${variable} "${text}" PARENT_SCOPE)
endfunction()

string(REGEX REPLACE "^Usage: " "" usage "${help}")
lines_from(usage "${usage}" "quelbor-render")
execute_process(COMMAND ${GROFF} -man -Tascii -P-cbou -rLL=1000n ${PAGE}
    OUTPUT_VARIABLE shown RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${GROFF} could not lay out ${PAGE}")
endif()
lines_from(synopsis "${shown}" "\nSYNOPSIS\n")
string(REGEX REPLACE "^\nsynopsis\n" "" synopsis "${synopsis}")
if(NOT synopsis STREQUAL usage)
    message(FATAL_ERROR "the synopsis of ${PAGE}:\n${synopsis}\nis not the usage of --help:\n${usage}")
endif()
message(STATUS "the synopsis is the help's usage:\n${usage}")
