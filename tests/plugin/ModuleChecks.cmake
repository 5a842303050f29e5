# The checks of a built module's file, for the VST 2.4 module (tests/plugin), the LV2 bundle's
# binary (tests/lv2) and the VST3 bundle's (tests/vst3): quelbor_add_module_check and
# quelbor_add_debug_module_check, defined only where they can run.

# The file checks read ELF tables, so they run where the module is an ELF shared object; the
# Windows build checks its DLL's tables in tests/windows. A sanitizer build links the module
# against the sanitizer's runtime on purpose, so it is not the file hosts receive.
if(NOT WIN32 AND NOT APPLE AND NOT QUELBOR_SANITIZE)
    # Checks the file `module`, which must lie in `folder`, and is built for the processor the
    # build targets; further -D options go to the check, e.g. -DEXPORTS=<the entry symbols> for a
    # module of another format.
    function(quelbor_add_module_check name module folder)
        # The machine readelf names in the module's header, for the processors built and tested
        # here.
        set(elf_machine_x86_64 "Advanced Micro Devices X86-64")
        set(elf_machine_aarch64 AArch64)
        add_test(NAME ${name}
            COMMAND ${CMAKE_COMMAND}
                -DMODULE=${module}
                -DBUILD_DIR=${folder}
                -DNM=${CMAKE_NM}
                -DREADELF=${CMAKE_READELF}
                "-DMACHINE=${elf_machine_${CMAKE_SYSTEM_PROCESSOR}}"
                ${ARGN}
                -P ${PROJECT_SOURCE_DIR}/tests/plugin/CheckModule.cmake)
    endfunction()

    # An unoptimised build keeps code that optimisation drops, and a module must keep its
    # promises there too: `target` built alone in a Debug build folder of its own, then its file
    # `module` (a path in that folder) checked as above: tests <name>_build and <name>_file.
    function(quelbor_add_debug_module_check name target module)
        set(debug_build_dir ${CMAKE_CURRENT_BINARY_DIR}/${name})
        add_test(NAME ${name}_build
            COMMAND ${CMAKE_COMMAND}
                -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
                -DBUILD_DIR=${debug_build_dir}
                -DBUILD_TYPE=Debug
                -DGENERATOR=${CMAKE_GENERATOR}
                -DCXX_COMPILER=${CMAKE_CXX_COMPILER}
                -DTOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
                -DMODULE_TARGET=${target}
                -P ${PROJECT_SOURCE_DIR}/tests/plugin/BuildModule.cmake)
        set_tests_properties(${name}_build PROPERTIES FIXTURES_SETUP ${name} TIMEOUT 600)
        get_filename_component(folder ${debug_build_dir}/${module} DIRECTORY)
        quelbor_add_module_check(${name}_file ${debug_build_dir}/${module} ${folder} ${ARGN})
        set_tests_properties(${name}_file PROPERTIES FIXTURES_REQUIRED ${name})
    endfunction()
endif()
