# Tests: unit tests of the pure pieces, and black-box tests that run a built
# converter in fresh temporary folders. The black-box tests take the program
# under test, an optional launcher (such as wine) and the expected line end
# from these settings, so the same tests check the Windows build.
# Without GoogleTest the converter and the example still build; only the
# tests are left out, and the test preset then finds none and says so.
find_package(GTest)
if(NOT GTest_FOUND)
  message(WARNING "GoogleTest was not found (Debian: apt-get install libgtest-dev): "
                  "the tests are not built.")
  return()
endif()
enable_testing()
include(GoogleTest)

set(TRELLIM_TEST_BINARY "" CACHE FILEPATH
    "Converter run by the black-box tests (default: the one built here)")
set(TRELLIM_TEST_LAUNCHER "" CACHE STRING
    "Command that starts the converter, such as wine or valgrind with its options")
option(TRELLIM_TEST_WINDOWS "The converter under test is a Windows build" OFF)
option(TRELLIM_UNIT_TESTS "Build the unit tests" ON)

if(TRELLIM_UNIT_TESTS)
  add_executable(trellim_unit_tests
    src/collection_report_test.cpp
    src/command_line_test.cpp
    src/crc32_test.cpp
    src/disk_side_test.cpp
    src/file_set_test.cpp
    src/image_header_test.cpp
    src/known_cartridges_test.cpp
    src/known_dumps_test.cpp
    src/nes_header_test.cpp
    src/nes2_fields_test.cpp
    src/output_file_test.cpp
    src/platform_names_test.cpp
    src/shell_words_test.cpp
    src/string_table_test.cpp
    src/started_alone_test.cpp
    src/transfer_test.cpp)
  target_link_libraries(trellim_unit_tests PRIVATE trellim_core trellim_warnings GTest::gtest_main)
  # The made-up disk sides that the black-box tests use too.
  target_include_directories(trellim_unit_tests PRIVATE tests)
  gtest_discover_tests(trellim_unit_tests PROPERTIES LABELS unit)
endif()

add_executable(trellim_blackbox_tests
  tests/blackbox.cpp
  tests/disk_mode_test.cpp
  tests/expected_texts.cpp
  tests/run_collection_test.cpp
  tests/run_command_line_test.cpp
  tests/run_durability_test.cpp
  tests/run_fds_test.cpp
  tests/run_fix_test.cpp
  tests/run_identification_test.cpp
  tests/run_inputs_test.cpp
  tests/run_nes2_test.cpp
  tests/run_output_test.cpp
  tests/run_signals_test.cpp
  tests/run_standard_streams_test.cpp)
target_include_directories(trellim_blackbox_tests PRIVATE tests)
# The tests make data with chosen checksums and pick cartridges from the
# list, so they link the converter's own pieces for that.
target_link_libraries(trellim_blackbox_tests PRIVATE trellim_core trellim_warnings GTest::gtest_main)
if(TRELLIM_TEST_BINARY)
  set(binary_under_test "${TRELLIM_TEST_BINARY}")
else()
  set(binary_under_test "$<TARGET_FILE:trellim>")
  add_dependencies(trellim_blackbox_tests trellim)
endif()
# The settings are built into the test program, so it also runs on its own;
# variables of the same names in the environment override them.
target_compile_definitions(trellim_blackbox_tests PRIVATE
  "TRELLIM_BINARY=\"${binary_under_test}\""
  "TRELLIM_LAUNCHER=\"${TRELLIM_TEST_LAUNCHER}\""
  "TRELLIM_WINDOWS=$<BOOL:${TRELLIM_TEST_WINDOWS}>"
  "TRELLIM_VERSION=\"${PROJECT_VERSION}\"")
set(blackbox_properties LABELS blackbox)
# Under Wine, a converter that starts just as the Wine server shuts down
# (by default it ends three seconds after its last program) now and then
# fails before it runs, with no output and status 1; so can one that starts
# while a new server is still starting Wine's own services. So the suite
# runs with a server of its own, started before the tests, kept for a minute
# after its last program, and warmed up by one run of the converter before
# any test starts. A server that was running already cannot be told to stay:
# it is ended first (and with it any Wine program of the same prefix; set
# WINEPREFIX to another prefix to keep those), and waited for, so that the
# new one is the only one. The last test ends the suite's server.
if(TRELLIM_TEST_WINDOWS)
  find_program(WINESERVER wineserver REQUIRED)
  if(TRELLIM_TEST_BINARY)
    set(warm_up "${TRELLIM_TEST_BINARY}")
  else()
    set(warm_up "$<TARGET_FILE:trellim>")
  endif()
  # Their output goes nowhere: the server and Wine's services outlive the
  # test, and would keep the test's output open.
  add_test(NAME wine_server_kept
           COMMAND sh -c "\"$0\" -k; \"$0\" -w; \"$0\" -p60 </dev/null >/dev/null 2>&1 && ${TRELLIM_TEST_LAUNCHER} \"$1\" --version </dev/null >/dev/null 2>&1"
                   ${WINESERVER} ${warm_up})
  add_test(NAME wine_server_ended COMMAND sh -c "\"$0\" -k; \"$0\" -w; true" ${WINESERVER})
  set_tests_properties(wine_server_kept PROPERTIES FIXTURES_SETUP wine_server LABELS blackbox)
  set_tests_properties(wine_server_ended PROPERTIES FIXTURES_CLEANUP wine_server LABELS blackbox)
  list(APPEND blackbox_properties FIXTURES_REQUIRED wine_server)
endif()
gtest_discover_tests(trellim_blackbox_tests PROPERTIES ${blackbox_properties})

# The folder loop that the README and the manual print, run as printed on
# parameter files of every letter case.
if(NOT TRELLIM_TEST_WINDOWS AND NOT TRELLIM_TEST_LAUNCHER)
  add_test(NAME folder_loop
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/folder_loop_test.sh ${binary_under_test}
            ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/manual.md)
  set_tests_properties(folder_loop PROPERTIES LABELS blackbox)
endif()

# The Command Prompt folder loop that the Windows README, the manual and the
# manual page print, run as its .bat form under Wine.
if(TRELLIM_TEST_WINDOWS)
  find_package(Python3 COMPONENTS Interpreter REQUIRED)
  add_test(NAME folder_loop_cmd
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/folder_loop_cmd_test.py
            ${binary_under_test} ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt
            ${PROJECT_SOURCE_DIR}/docs/manual.md ${PROJECT_SOURCE_DIR}/docs/trellim.1)
  set_tests_properties(folder_loop_cmd PROPERTIES ${blackbox_properties})
endif()

# The generator of the lists of known cartridges, dumps and disks, on
# made-up cartridges, dumps and disks that try each of its rules (the board decisions, the
# keys, the merging, the ties between the lists); the expected rows were
# checked one by one against the rules.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND AND TRELLIM_UNIT_TESTS)
  set(testdata ${PROJECT_SOURCE_DIR}/tools/testdata)
  add_test(NAME known_cartridges_generator
    COMMAND ${CMAKE_COMMAND} -DPYTHON=${Python3_EXECUTABLE} -DSOURCE=${PROJECT_SOURCE_DIR}
            -DXML=${testdata}/boards.xml -DHSI=${testdata}/dumps.hsi -DFLOP=${testdata}/disks.xml
            -DEXPECTED_CARTRIDGES=${testdata}/boards_expected.cpp
            -DEXPECTED_DUMPS=${testdata}/dumps_expected.cpp
            -DEXPECTED_DISKS=${testdata}/disks_expected.cpp
            -DSCRATCH=${PROJECT_BINARY_DIR}/generated
            -P ${PROJECT_SOURCE_DIR}/cmake/generated_matches.cmake)
  set_tests_properties(known_cartridges_generator PROPERTIES LABELS unit)
  # Inputs it must refuse, each with one line that names the entry and the
  # field, and the earlier outputs kept.
  add_test(NAME known_cartridges_generator_refusals
    COMMAND ${CMAKE_COMMAND} -DPYTHON=${Python3_EXECUTABLE} -DSOURCE=${PROJECT_SOURCE_DIR}
            -DTESTDATA=${testdata} -DSCRATCH=${PROJECT_BINARY_DIR}/generator_refusals
            -P ${PROJECT_SOURCE_DIR}/cmake/generator_refuses.cmake)
  set_tests_properties(known_cartridges_generator_refusals PROPERTIES LABELS unit)
endif()

# The Windows leg: build trellim.exe with the windows preset first, then run
# the black-box tests above against it.
option(TRELLIM_BUILD_WINDOWS "Cross-build trellim.exe for the black-box tests" OFF)
if(TRELLIM_BUILD_WINDOWS)
  add_custom_target(trellim_windows ALL
    COMMAND ${CMAKE_COMMAND} --preset windows
    COMMAND ${CMAKE_COMMAND} --build --preset windows
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    USES_TERMINAL
    VERBATIM)
  add_dependencies(trellim_blackbox_tests trellim_windows)
endif()
