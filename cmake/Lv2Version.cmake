# The LV2 description's version, made from the project's. LV2 versions have a minor and a micro
# part, and hosts take one for a release only when its minor part is even and not 0 and its micro
# part is even (lv2core's text of lv2:minorVersion): any other marks a development version, which
# hosts hide from users by default. So the project's MAJOR.MINOR.PATCH is described as
#
#   lv2:minorVersion 2 * (MINOR + 1) ;  lv2:microVersion 2 * PATCH
#
# which is stable for every release and grows with it. The major part has no place: a new major
# version would be a new plug-in, under a new URI.
#
#   quelbor_lv2_version(<MAJOR.MINOR.PATCH> <minor variable> <micro variable>)
function(quelbor_lv2_version version minor_variable micro_variable)
    if(NOT version MATCHES "^[0-9]+\\.([0-9]+)\\.([0-9]+)$")
        message(FATAL_ERROR "the version ${version} is not MAJOR.MINOR.PATCH")
    endif()
    math(EXPR minor "2 * (${CMAKE_MATCH_1} + 1)")
    math(EXPR micro "2 * ${CMAKE_MATCH_2}")
    set(${minor_variable} ${minor} PARENT_SCOPE)
    set(${micro_variable} ${micro} PARENT_SCOPE)
endfunction()
