# Checks the built DLL with the mingw objdump: it exports its format's entries (VSTPluginMain and
# main, at one address, unless EXPORTS names others) and nothing else, and imports only from DLLs
# every Windows system has, so it loads without a runtime installed beside it.
#   cmake -DOBJDUMP=<objdump> -DDLL=<Quelbor.dll> [-DEXPORTS=<symbol>[,<symbol>...]]
#         -P CheckDllLinkage.cmake
cmake_minimum_required(VERSION 3.18)

if(EXPORTS)
    string(REPLACE "," ";" expected_exports "${EXPORTS}")
else()
    set(expected_exports VSTPluginMain main)
endif()
list(SORT expected_exports)
set(system_dlls KERNEL32.dll msvcrt.dll)

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} -p ${DLL} failed")
endif()

# The export names are the lines "[  n] name" under the "[Ordinal/Name Pointer] Table" heading.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n((\t\\[ *[0-9]+\\] [^\n]+\n)*)" export_table
    "${headers}")
string(REGEX MATCHALL "\\] [^\n]+" exports "${CMAKE_MATCH_1}")
list(TRANSFORM exports REPLACE "\\] " "")
list(SORT exports)
if(NOT exports STREQUAL expected_exports)
    message(FATAL_ERROR "${DLL} exports '${exports}', expected '${expected_exports}'")
endif()

# The VST module's two names are one function: the addresses are the lines "[  n] +base[  m]
# address Export RVA" of the Export Address Table.
if(NOT EXPORTS)
    string(REGEX MATCHALL "\\+base\\[ *[0-9]+\\] [0-9a-f]+ Export RVA" addresses "${headers}")
    list(TRANSFORM addresses REPLACE "^.*\\] ([0-9a-f]+) Export RVA$" "\\1")
    list(REMOVE_DUPLICATES addresses)
    list(LENGTH addresses address_count)
    if(NOT address_count EQUAL 1)
        message(FATAL_ERROR "${DLL} exports ${exports} at '${addresses}', expected one address")
    endif()
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
list(TRANSFORM imports REPLACE "DLL Name: " "")
foreach(import IN LISTS imports)
    if(NOT import IN_LIST system_dlls)
        message(FATAL_ERROR "${DLL} needs ${import}, which is not a system DLL")
    endif()
endforeach()
message(STATUS "${DLL} exports ${exports} and imports only ${imports}")
