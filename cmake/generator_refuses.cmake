# Runs the list generator on inputs that it must refuse: every file in
# REFUSED, whose first line says the refusal ("<!-- refused: TEXT -->"), and
# a list with more pairs of sizes than the table can index, made here. Each
# must end with status 1 and exactly one line on standard error,
# "make_known_cartridges.py: INPUT: TEXT", and leave the earlier output as
# it was, with nothing beside it.
#   cmake -DPYTHON=... -DSOURCE=... -DREFUSED=... -DSCRATCH=... -P generator_refuses.cmake
file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH}/out)

set(pairs_input ${SCRATCH}/too_many_size_pairs.xml)
set(entries "")
foreach(i RANGE 1 257)
  math(EXPR size "${i} * 16")
  string(APPEND entries
    "<software name=\"s${i}\"><description>S${i}</description>"
    "<part name=\"cart\" interface=\"nes_cart\"><feature name=\"slot\" value=\"nrom\" />"
    "<dataarea name=\"prg\" size=\"${size}\"><rom name=\"p\" size=\"${size}\" crc=\"1\" /></dataarea>"
    "</part></software>\n")
endforeach()
file(WRITE ${pairs_input}
  "<!-- refused: 257 pairs of sizes, more than the 256 that one byte counts -->\n"
  "<softwarelist name=\"nes\">\n${entries}</softwarelist>\n")

file(GLOB inputs ${REFUSED}/*.xml)
list(APPEND inputs ${pairs_input})
set(output ${SCRATCH}/out/known_cartridges_list.cpp)
foreach(input IN LISTS inputs)
  file(STRINGS ${input} first_line LIMIT_COUNT 1)
  string(REGEX REPLACE "^<!-- refused: (.*) -->$" "\\1" expected "${first_line}")
  file(WRITE ${output} "earlier output\n")
  execute_process(
    COMMAND ${PYTHON} ${SOURCE}/tools/make_known_cartridges.py ${input} ${output}
    RESULT_VARIABLE status ERROR_VARIABLE error OUTPUT_VARIABLE out)
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "${input}: the generator's status was ${status}, not 1")
  endif()
  if(NOT error STREQUAL "make_known_cartridges.py: ${input}: ${expected}\n")
    message(FATAL_ERROR "${input}: the generator said\n${error}instead of\n"
                        "make_known_cartridges.py: ${input}: ${expected}")
  endif()
  file(READ ${output} after)
  file(GLOB beside ${SCRATCH}/out/* ${SCRATCH}/out/.*)
  if(NOT after STREQUAL "earlier output\n" OR NOT beside STREQUAL output)
    message(FATAL_ERROR "${input}: the earlier output did not stay as it was, alone: ${beside}")
  endif()
endforeach()
