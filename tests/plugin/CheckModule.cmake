# Checks the built plug-in file as a host's loader sees it: where it lies, what it is called, what
# it exports and what it needs. EXPORTS names the entry symbols and NAME the file, the VST 2.4
# module's unless given; BUILD_DIR is the folder the module must lie in.
#
#   cmake -DMODULE=<file> -DBUILD_DIR=<folder> -DNM=<nm> -DREADELF=<readelf>
#         [-DMACHINE=<the machine readelf -h names>] [-DEXPORTS=<symbol>[,<symbol>...]]
#         [-DNAME=<file name>] -P CheckModule.cmake

if(EXPORTS)
    string(REPLACE "," ";" EXPORTS "${EXPORTS}")
else()
    set(EXPORTS "VSTPluginMain;main")
endif()
list(SORT EXPORTS)

set(problems "")

function(complain text)
    set(problems "${problems}\n  ${text}" PARENT_SCOPE)
endfunction()

function(tool_output variable)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
                    ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${ARGN} failed (${status}): ${errors}")
    endif()
    set(${variable} "${output}" PARENT_SCOPE)
endfunction()

if(NOT NAME)
    set(NAME Quelbor.so)
endif()

# Hosts scan a folder for files named after the plug-in; a `lib` prefix would show in their lists.
get_filename_component(name "${MODULE}" NAME)
get_filename_component(folder "${MODULE}" DIRECTORY)
if(NOT name STREQUAL NAME)
    complain("the module is called ${name}, not ${NAME}")
endif()
get_filename_component(folder_path "${folder}" REALPATH)
get_filename_component(build_path "${BUILD_DIR}" REALPATH)
if(NOT folder_path STREQUAL build_path)
    complain("the module is in ${folder}, not in ${BUILD_DIR}")
endif()

# The module is for the processor the build targets: a cross build that used the build machine's
# compiler anywhere would show here.
if(MACHINE)
    tool_output(file_header "${READELF}" -h "${MODULE}")
    string(REGEX MATCH "Machine: +([^\n]*)" machine_line "${file_header}")
    if(NOT CMAKE_MATCH_1 STREQUAL MACHINE)
        complain("is built for the machine '${CMAKE_MATCH_1}', not '${MACHINE}'")
    endif()
endif()

# Only the entry may be visible: any other export can collide with a host's or another plug-in's
# symbols in the host's process.
tool_output(symbol_table "${NM}" -D --defined-only "${MODULE}")
string(REGEX MATCHALL "[^\n]+" symbol_lines "${symbol_table}")
set(exported "")
foreach(line IN LISTS symbol_lines)
    string(REGEX REPLACE "^.* " "" symbol "${line}")
    list(APPEND exported "${symbol}")
endforeach()
list(SORT exported)
if(NOT exported STREQUAL EXPORTS)
    complain("exports [${exported}] instead of exactly [${EXPORTS}]")
endif()

# The C++ runtime's exception support allocates an emergency pool when the module is loaded and
# never frees it, so every load and unload by a host would leak it. Nothing here throws; a stripped
# module has no table to read, and passes.
tool_output(full_symbol_table "${NM}" "${MODULE}")
foreach(symbol IN ITEMS __gxx_personality_v0 __cxa_throw)
    if(full_symbol_table MATCHES " ${symbol}\n")
        complain("carries the C++ runtime's exception machinery (${symbol})")
    endif()
endforeach()

# Hosts are built against C++ runtimes older and newer than ours, so the module brings its own
# and needs only the C library and its maths at load time.
tool_output(dynamic_section "${READELF}" -d "${MODULE}")
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]]*\\]" needed_lines "${dynamic_section}")
set(needed "")
foreach(line IN LISTS needed_lines)
    string(REGEX REPLACE "^.*\\[(.*)\\]$" "\\1" library "${line}")
    list(APPEND needed "${library}")
    if(NOT library MATCHES "^lib[cm]\\.so(\\.[0-9]+)*$")
        complain("needs ${library}, beyond libc and libm")
    endif()
endforeach()
# A module without libc in its list would mean this reading of the table found nothing.
if(NOT needed MATCHES "libc\\.so")
    complain("does not name libc among the libraries it needs [${needed}]")
endif()

# Every symbol is bound when the module is loaded: bound lazily, the first call of sin or pow
# would enter the dynamic linker on the host's audio thread.
if(NOT dynamic_section MATCHES "\\(BIND_NOW\\)" AND
   NOT dynamic_section MATCHES "\\(FLAGS_1\\)[^\n]*NOW")
    complain("binds its symbols lazily: no BIND_NOW or FLAGS_1 NOW in its dynamic section")
endif()

if(problems)
    message(FATAL_ERROR "${MODULE}:${problems}")
endif()
message(STATUS "${name} in ${folder}: exports [${exported}], needs [${needed}]")
