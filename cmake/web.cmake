# The page: the converter's own sources compiled to WebAssembly with
# Emscripten, run in a worker, and put together with the page's HTML, its
# scripts and the emulator of its preview into one self-contained file,
# trellim.html (web/build-page.mjs tells how). Its tests drive Debian's
# Chromium and Firefox through the npm packages pinned in
# web/package-lock.json and compare what the page gives with what the native
# converter gives for the same files.
# A collection (trellim --all) walks folders, which the page does itself:
# its unit is left out, and web_main.cpp answers for it.
get_target_property(core_sources trellim_core SOURCES)
list(REMOVE_ITEM core_sources src/collection.cpp)
set_property(TARGET trellim_core PROPERTY SOURCES ${core_sources})
add_executable(trellim_module src/web_main.cpp)
target_link_libraries(trellim_module PRIVATE trellim_core trellim_warnings)
# Optimised for size, across the units at link time: the page carries the
# module, and a smaller one is read, unpacked and compiled sooner (see
# docs/performance.md for what each setting saves and costs).
foreach(target trellim_core trellim_module)
  target_compile_options(${target} PRIVATE -Os -flto)
endforeach()
target_link_options(trellim_module PRIVATE -Os -flto)
set_target_properties(trellim_module PROPERTIES OUTPUT_NAME trellim-module SUFFIX .js)
target_link_options(trellim_module PRIVATE
  -sMODULARIZE=1
  -sEXPORT_NAME=createTrellim
  -sENVIRONMENT=worker
  -sEXPORTED_FUNCTIONS=_trellim_convert,_trellim_output_name,_trellim_describe,_trellim_describe_image,_trellim_fixed_fds_name,_trellim_set_size,_trellim_crc32,_trellim_csv_header,_trellim_csv_row,_trellim_summary,_trellim_title_name,_malloc,_free
  -sEXPORTED_RUNTIME_METHODS=FS,HEAPU8,UTF8ToString,stringToUTF8,lengthBytesUTF8
  -sINCOMING_MODULE_JS_API=stdout,stderr,instantiateWasm
  -lworkerfs.js)

# jsnes, which the page bundles, and the tests' browser driver and audit,
# installed from the lock file into web/node_modules. This needs the npm
# registry.
find_program(NPM npm REQUIRED)
find_program(NODE node REQUIRED)
# Debian's zopfli, which gzips the module for the page, and terser
# (node-terser), which makes the page's own scripts smaller.
find_program(ZOPFLI zopfli REQUIRED)
if(NOT EXISTS /usr/share/nodejs/terser)
  find_path(TERSER_FOLDER terser PATHS ${PROJECT_SOURCE_DIR}/web/node_modules /usr/share/nodejs
            NO_DEFAULT_PATH)
  if(NOT TERSER_FOLDER)
    message(FATAL_ERROR "the page needs terser: apt-get install node-terser")
  endif()
endif()
set(npm_stamp ${PROJECT_BINARY_DIR}/npm-ci.stamp)
add_custom_command(
  OUTPUT ${npm_stamp}
  COMMAND ${NPM} ci --no-audit --no-fund
  COMMAND ${CMAKE_COMMAND} -E touch ${npm_stamp}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/web
  DEPENDS ${PROJECT_SOURCE_DIR}/web/package.json ${PROJECT_SOURCE_DIR}/web/package-lock.json
  COMMENT "Installing jsnes and the page's test tools (npm ci in web/)"
  VERBATIM)

set(page ${PROJECT_BINARY_DIR}/trellim.html)
# The preview's boards beside jsnes's own, one script each.
file(GLOB preview_mappers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/mappers/*.js)
add_custom_command(
  OUTPUT ${page}
  COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
          ${NODE} ${PROJECT_SOURCE_DIR}/web/build-page.mjs
          $<TARGET_FILE:trellim_module>
          $<TARGET_FILE_DIR:trellim_module>/trellim-module.wasm
          ${ZOPFLI} ${page}
  DEPENDS trellim_module ${npm_stamp}
          ${PROJECT_SOURCE_DIR}/web/build-page.mjs ${PROJECT_SOURCE_DIR}/web/page.html
          ${PROJECT_SOURCE_DIR}/web/page.js ${PROJECT_SOURCE_DIR}/web/page-worker.js
          ${PROJECT_SOURCE_DIR}/web/page-preview.js ${PROJECT_SOURCE_DIR}/web/page-result.js
          ${PROJECT_SOURCE_DIR}/web/page-files.js ${PROJECT_SOURCE_DIR}/web/zip.js ${PROJECT_SOURCE_DIR}/web/page-batch.js
          ${PROJECT_SOURCE_DIR}/web/page-describe.js
          ${PROJECT_SOURCE_DIR}/web/preview.js ${PROJECT_SOURCE_DIR}/web/emulator-worker.js
          ${preview_mappers}
          ${PROJECT_SOURCE_DIR}/web/worker.js ${PROJECT_SOURCE_DIR}/LICENSE
          ${PROJECT_SOURCE_DIR}/packaging/known-cartridges-licence.txt
  COMMENT "Putting the page together: trellim.html"
  VERBATIM)
add_custom_target(trellim_page ALL DEPENDS ${page})

option(TRELLIM_WEB_TESTS "Build the native converter and test the page in Chromium and Firefox" ON)
if(NOT TRELLIM_WEB_TESTS)
  return()
endif()

# The native converter, built for this machine beside the page, so that the
# tests can compare the two.
set(native_dir ${PROJECT_BINARY_DIR}/native)
add_custom_target(trellim_native ALL
  COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${native_dir}
          -DCMAKE_BUILD_TYPE=Release -DTRELLIM_TESTS=OFF
  COMMAND ${CMAKE_COMMAND} --build ${native_dir} --target trellim
  COMMENT "Building the native converter for the page's tests"
  VERBATIM)

# The boards' checks (web/tests/boards/): one program, assembled by
# Debian's cc65 with each board's steps, and a file set per board, which
# the page's tests convert and run in the preview, and MAME runs too.
find_program(CA65 ca65)
find_program(LD65 ld65)
if(NOT CA65 OR NOT LD65)
  message(FATAL_ERROR "the page's tests assemble the boards' checks with cc65: apt-get install cc65")
endif()
set(boards_dir ${PROJECT_BINARY_DIR}/boards)
set(boards_source ${PROJECT_SOURCE_DIR}/web/tests/boards)
add_custom_command(
  OUTPUT ${boards_dir}/boards.json
  COMMAND ${NODE} ${boards_source}/build.mjs ${boards_dir}
  DEPENDS ${boards_source}/build.mjs ${boards_source}/boards.mjs ${boards_source}/steps.mjs
          ${boards_source}/check.s ${boards_source}/check.cfg
  COMMENT "Assembling the boards' checks"
  VERBATIM)
add_custom_target(board_checks ALL DEPENDS ${boards_dir}/boards.json)

# Each step of the page's tests waits for what it means and fails on its
# own when that never comes; the whole suite's limit only stops a runner
# that hangs past them. On a quiet machine a suite takes about five
# minutes; beside parallel builds and another browser's suite (load 14 on
# two cores) one took 860 s and another ran past 900 s with every test it
# reached passing, so the limit is twice that.
enable_testing()
foreach(engine chromium firefox)
  add_test(NAME page_in_${engine}
    COMMAND ${NODE} --test ${PROJECT_SOURCE_DIR}/web/tests/)
  set_tests_properties(page_in_${engine} PROPERTIES
    TIMEOUT 1800
    ENVIRONMENT "TRELLIM_ENGINE=${engine};TRELLIM_PAGE=${page};TRELLIM_NATIVE=${native_dir}/trellim;TRELLIM_OUT=${PROJECT_BINARY_DIR};TRELLIM_EXAMPLES=${PROJECT_SOURCE_DIR}/examples;TRELLIM_BOARDS=${boards_dir}")
endforeach()
# The same checks in MAME, the reference (skipped where it is missing).
add_test(NAME board_checks_in_mame
  COMMAND ${NODE} --test ${boards_source}/mame.mjs)
set_tests_properties(board_checks_in_mame PROPERTIES
  TIMEOUT 900
  ENVIRONMENT "TRELLIM_NATIVE=${native_dir}/trellim;TRELLIM_BOARDS=${boards_dir}")
