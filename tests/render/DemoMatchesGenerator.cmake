# examples/demo.mid must be what examples/make_demo.py writes, so that the two never drift.
execute_process(COMMAND ${PYTHON} ${GENERATOR} ${WRITTEN} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "${GENERATOR} failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WRITTEN} ${COMMITTED}
    RESULT_VARIABLE differ)
if(differ)
    message(FATAL_ERROR "${COMMITTED} is not what ${GENERATOR} writes: run it and commit both")
endif()
