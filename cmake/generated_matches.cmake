# Runs the list generator on INPUT into a scratch file and fails unless the
# result equals EXPECTED byte for byte.
#   cmake -DPYTHON=... -DSOURCE=... -DINPUT=... -DEXPECTED=... -DSCRATCH=... -P generated_matches.cmake
execute_process(
  COMMAND ${PYTHON} ${SOURCE}/tools/make_known_cartridges.py ${INPUT} ${SCRATCH}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the generator failed on ${INPUT}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH} ${EXPECTED}
                RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "the generator's output for ${INPUT} differs from ${EXPECTED}; "
                      "compare them with: diff ${SCRATCH} ${EXPECTED}")
endif()
