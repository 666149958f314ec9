# Runs the list generator on XML and HSI into scratch files and fails unless
# the results equal EXPECTED_CARTRIDGES and EXPECTED_DUMPS byte for byte.
#   cmake -DPYTHON=... -DSOURCE=... -DXML=... -DHSI=... -DEXPECTED_CARTRIDGES=...
#         -DEXPECTED_DUMPS=... -DSCRATCH=... -P generated_matches.cmake
execute_process(
  COMMAND ${PYTHON} ${SOURCE}/tools/make_known_cartridges.py ${XML} ${HSI}
          ${SCRATCH}_cartridges.cpp ${SCRATCH}_dumps.cpp
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the generator failed on ${XML} and ${HSI}")
endif()
foreach(pair "cartridges;${EXPECTED_CARTRIDGES}" "dumps;${EXPECTED_DUMPS}")
  list(GET pair 0 kind)
  list(GET pair 1 expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH}_${kind}.cpp ${expected}
                  RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "the generator's ${kind} differ from ${expected}; "
                        "compare them with: diff ${SCRATCH}_${kind}.cpp ${expected}")
  endif()
endforeach()
