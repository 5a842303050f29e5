# The README names the plug-in's id as the build gives it to hosts.
#
#   cmake -DREADME=<README.md> -DID=<the CLAP id> -P ReadmeNamesTheId.cmake
file(READ ${README} text)
string(FIND "${text}" "`${ID}`" found)
if(found EQUAL -1)
    message(FATAL_ERROR "${README} does not name the CLAP id ${ID}")
endif()
