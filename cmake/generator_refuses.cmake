# Runs the list generator on inputs that it must refuse: every file in
# TESTDATA/refused, whose first line says the refusal ("<!-- refused: TEXT
# -->"), a cartridge list (.xml), a list of dumps (.hsi) or a list of disks
# (disks_*.xml), each given with the other two lists of TESTDATA; and a list
# with more pairs of sizes than the table can index, made here. Each must
# end with status 1 and exactly one line on standard error,
# "make_known_cartridges.py: INPUT: TEXT", and leave the earlier outputs as
# they were, with nothing beside them. Last, an output folder that is not
# there, and an output's name taken by a folder: the message names that
# output, and the others stay as they were.
#   cmake -DPYTHON=... -DSOURCE=... -DTESTDATA=... -DSCRATCH=... -P generator_refuses.cmake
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

file(GLOB inputs ${TESTDATA}/refused/*.xml ${TESTDATA}/refused/*.hsi)
list(APPEND inputs ${pairs_input})
set(outputs ${SCRATCH}/out/known_cartridges_list.cpp ${SCRATCH}/out/known_dumps_list.cpp
            ${SCRATCH}/out/known_disks_list.cpp)
# As a folder's listing comes, sorted.
set(sorted_outputs ${outputs})
list(SORT sorted_outputs)
# Each output still says "earlier output", and nothing lies beside them.
function(expect_outputs_unchanged what)
  foreach(output IN LISTS outputs)
    file(READ ${output} after)
    if(NOT after STREQUAL "earlier output\n")
      message(FATAL_ERROR "${what}: ${output} did not stay as it was")
    endif()
  endforeach()
  file(GLOB beside ${SCRATCH}/out/* ${SCRATCH}/out/.*)
  if(NOT beside STREQUAL sorted_outputs)
    message(FATAL_ERROR "${what}: the earlier outputs are not alone: ${beside}")
  endif()
endfunction()

foreach(input IN LISTS inputs)
  file(STRINGS ${input} first_line LIMIT_COUNT 1)
  string(REGEX REPLACE "^<!-- refused: (.*) -->$" "\\1" expected "${first_line}")
  if(input MATCHES "[.]hsi$")
    set(lists ${TESTDATA}/boards.xml ${input} ${TESTDATA}/disks.xml)
  elseif(input MATCHES "/disks_[^/]*$")
    set(lists ${TESTDATA}/boards.xml ${TESTDATA}/dumps.hsi ${input})
  else()
    set(lists ${input} ${TESTDATA}/dumps.hsi ${TESTDATA}/disks.xml)
  endif()
  foreach(output IN LISTS outputs)
    file(WRITE ${output} "earlier output\n")
  endforeach()
  execute_process(
    COMMAND ${PYTHON} ${SOURCE}/tools/make_known_cartridges.py ${lists} ${outputs}
    RESULT_VARIABLE status ERROR_VARIABLE error OUTPUT_VARIABLE out)
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "${input}: the generator's status was ${status}, not 1")
  endif()
  if(NOT error STREQUAL "make_known_cartridges.py: ${input}: ${expected}\n")
    message(FATAL_ERROR "${input}: the generator said\n${error}instead of\n"
                        "make_known_cartridges.py: ${input}: ${expected}")
  endif()
  expect_outputs_unchanged(${input})
endforeach()

# Every list as it should be, but the last output's folder is not there:
# the first two outputs are not replaced either.
foreach(output IN LISTS outputs)
  file(WRITE ${output} "earlier output\n")
endforeach()
set(missing ${SCRATCH}/missing/known_disks_list.cpp)
execute_process(
  COMMAND ${PYTHON} ${SOURCE}/tools/make_known_cartridges.py ${TESTDATA}/boards.xml
          ${TESTDATA}/dumps.hsi ${TESTDATA}/disks.xml ${SCRATCH}/out/known_cartridges_list.cpp
          ${SCRATCH}/out/known_dumps_list.cpp ${missing}
  RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 1 OR NOT error STREQUAL
   "make_known_cartridges.py: ${missing}: No such file or directory\n")
  message(FATAL_ERROR "a missing output folder: status ${status}, said\n${error}")
endif()
expect_outputs_unchanged("a missing output folder")

# Every list as it should be, but the last output's name is taken by a
# folder, which no file can replace: nothing is replaced, nothing is left
# beside the outputs, and the message names that output.
foreach(output IN LISTS outputs)
  file(WRITE ${output} "earlier output\n")
endforeach()
set(taken ${SCRATCH}/taken)
file(MAKE_DIRECTORY ${taken}/known_disks_list.cpp)
file(COPY ${SCRATCH}/out/known_cartridges_list.cpp ${SCRATCH}/out/known_dumps_list.cpp
     DESTINATION ${taken})
execute_process(
  COMMAND ${PYTHON} ${SOURCE}/tools/make_known_cartridges.py ${TESTDATA}/boards.xml
          ${TESTDATA}/dumps.hsi ${TESTDATA}/disks.xml ${taken}/known_cartridges_list.cpp
          ${taken}/known_dumps_list.cpp ${taken}/known_disks_list.cpp
  RESULT_VARIABLE status ERROR_VARIABLE error)
if(NOT status EQUAL 1 OR NOT error STREQUAL
   "make_known_cartridges.py: ${taken}/known_disks_list.cpp: Is a directory\n")
  message(FATAL_ERROR "an output's name taken by a folder: status ${status}, said\n${error}")
endif()
foreach(name known_cartridges_list.cpp known_dumps_list.cpp)
  file(READ ${taken}/${name} after)
  if(NOT after STREQUAL "earlier output\n")
    message(FATAL_ERROR "an output's name taken by a folder: ${name} was replaced")
  endif()
endforeach()
file(GLOB beside ${taken}/* ${taken}/.*)
list(SORT beside)
set(expected_beside ${taken}/known_cartridges_list.cpp ${taken}/known_disks_list.cpp
                    ${taken}/known_dumps_list.cpp)
if(NOT beside STREQUAL expected_beside)
  message(FATAL_ERROR "an output's name taken by a folder: beside the outputs: ${beside}")
endif()
