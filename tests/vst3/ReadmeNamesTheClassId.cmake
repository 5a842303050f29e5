# The README tells users the class id hosts keep in saved projects: the one the build uses.
#
#   cmake -DREADME=<README.md> -DCLASS_ID=<32 hex digits> -P ReadmeNamesTheClassId.cmake
file(READ ${README} text)
string(FIND "${text}" "`${CLASS_ID}`" found)
if(found EQUAL -1)
    message(FATAL_ERROR "${README} does not name the VST3 class id ${CLASS_ID}")
endif()
