# Runs the list generator on XML, HSI and FLOP into scratch files and fails
# unless the results equal EXPECTED_CARTRIDGES, EXPECTED_DUMPS and
# EXPECTED_DISKS byte for byte.
#   cmake -DPYTHON=... -DSOURCE=... -DXML=... -DHSI=... -DFLOP=... -DEXPECTED_CARTRIDGES=...
#         -DEXPECTED_DUMPS=... -DEXPECTED_DISKS=... -DSCRATCH=... -P generated_matches.cmake
execute_process(
  COMMAND ${PYTHON} ${SOURCE}/tools/make_known_cartridges.py ${XML} ${HSI} ${FLOP}
          ${SCRATCH}_cartridges.cpp ${SCRATCH}_dumps.cpp ${SCRATCH}_disks.cpp
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the generator failed on ${XML}, ${HSI} and ${FLOP}")
endif()
foreach(pair "cartridges;${EXPECTED_CARTRIDGES}" "dumps;${EXPECTED_DUMPS}"
             "disks;${EXPECTED_DISKS}")
  list(GET pair 0 kind)
  list(GET pair 1 expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH}_${kind}.cpp ${expected}
                  RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "the generator's ${kind} differ from ${expected}; "
                        "compare them with: diff ${SCRATCH}_${kind}.cpp ${expected}")
  endif()
endforeach()
