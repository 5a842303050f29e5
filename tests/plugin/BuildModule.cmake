# Builds a plug-in module alone, the target MODULE_TARGET, in a build folder and build type of
# its own, so that its file can be checked as that build leaves it.
#
#   cmake -DSOURCE_DIR=<top of the sources> -DBUILD_DIR=<folder> -DBUILD_TYPE=<type>
#         -DGENERATOR=<generator> -DCXX_COMPILER=<compiler> -DMODULE_TARGET=<target>
#         [-DTOOLCHAIN_FILE=<the cross build's toolchain file>] -P BuildModule.cmake

# The VST module is built as it is built alone, without the LV2 plug-in and its headers.
if(MODULE_TARGET STREQUAL "Quelbor")
    set(lv2 OFF)
else()
    set(lv2 ON)
endif()

# A cross build's module is built for the same target, which names the VST3 bundle's folder of
# binaries, as well as with the same compiler.
set(toolchain "")
if(TOOLCHAIN_FILE)
    set(toolchain "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}")
endif()

execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${BUILD_DIR}" -G "${GENERATOR}"
        "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" ${toolchain}
        -DQUELBOR_BUILD_TESTS=OFF -DQUELBOR_BUILD_TOOLS=OFF -DQUELBOR_BUILD_BENCHMARKS=OFF
        -DQUELBOR_BUILD_LV2=${lv2}
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "configuring a ${BUILD_TYPE} build in ${BUILD_DIR} failed")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target "${MODULE_TARGET}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "building the module in ${BUILD_DIR} failed")
endif()
