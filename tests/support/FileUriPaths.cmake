# path_of_file_uri (FileUri.cmake) on a table of URIs as lilv's tools print them.
#   cmake -P FileUriPaths.cmake
include(${CMAKE_CURRENT_LIST_DIR}/FileUri.cmake)
# Each row: the URI, then the path it names.
set(rows
    "file:///usr/lib/lv2/Quelbor.lv2/|/usr/lib/lv2/Quelbor.lv2/"
    "file:///tmp/dir%20with%20space/it's%20q/|/tmp/dir with space/it's q/"
    "file:///home/%C3%BCn%C3%AF/%E6%9B%B2.lv2/|/home/ünï/曲.lv2/"
    "file:///a%2541b/|/a%41b/"
    "file:///50%25/%3a/|/50%/:/")
set(failed 0)
foreach(row IN LISTS rows)
    string(FIND "${row}" "|" bar)
    string(SUBSTRING "${row}" 0 ${bar} uri)
    math(EXPR after "${bar} + 1")
    string(SUBSTRING "${row}" ${after} -1 expected)
    path_of_file_uri("${uri}" path)
    if(NOT path STREQUAL expected)
        message(SEND_ERROR "${uri} names [${path}], not [${expected}]")
    endif()
endforeach()
list(LENGTH rows count)
message("${count} rows checked")
