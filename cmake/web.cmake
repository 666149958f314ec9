# The page: the converter's own sources compiled to WebAssembly with
# Emscripten and embedded, with the page's HTML and script, in one
# self-contained file, trellim.html. Its tests drive Debian's Chromium
# through the npm package pinned in web/package-lock.json and compare what
# the page gives with what the native converter gives for the same files.
add_executable(trellim_page src/web_main.cpp)
target_link_libraries(trellim_page PRIVATE trellim_core trellim_warnings)
set_target_properties(trellim_page PROPERTIES OUTPUT_NAME trellim SUFFIX .html)
set(page_shell ${PROJECT_SOURCE_DIR}/web/shell.html)
set(page_script ${PROJECT_SOURCE_DIR}/web/page.js)
target_link_options(trellim_page PRIVATE
  -sSINGLE_FILE=1
  -sMINIFY_HTML=0
  -sENVIRONMENT=web
  -sEXPORTED_FUNCTIONS=_trellim_convert,_trellim_output_name,_trellim_find_set
  -sEXPORTED_RUNTIME_METHODS=ccall,FS
  -sINCOMING_MODULE_JS_API=stdout,stderr,onRuntimeInitialized
  --shell-file ${page_shell}
  --post-js ${page_script})
set_property(TARGET trellim_page APPEND PROPERTY LINK_DEPENDS ${page_shell} ${page_script})

option(TRELLIM_WEB_TESTS "Build the native converter and test the page in Chromium" ON)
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

# The browser driver, installed from the lock file into web/node_modules.
find_program(NPM npm REQUIRED)
find_program(NODE node REQUIRED)
set(npm_stamp ${PROJECT_BINARY_DIR}/npm-ci.stamp)
add_custom_command(
  OUTPUT ${npm_stamp}
  COMMAND ${NPM} ci --no-audit --no-fund
  COMMAND ${CMAKE_COMMAND} -E touch ${npm_stamp}
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/web
  DEPENDS ${PROJECT_SOURCE_DIR}/web/package.json ${PROJECT_SOURCE_DIR}/web/package-lock.json
  COMMENT "Installing the browser driver (npm ci in web/)"
  VERBATIM)
add_custom_target(web_driver ALL DEPENDS ${npm_stamp})

enable_testing()
add_test(NAME page_in_chromium
  COMMAND ${NODE} --test ${PROJECT_SOURCE_DIR}/web/tests/)
set_tests_properties(page_in_chromium PROPERTIES
  TIMEOUT 600
  ENVIRONMENT "TRELLIM_PAGE=$<TARGET_FILE:trellim_page>;TRELLIM_NATIVE=${native_dir}/trellim;TRELLIM_OUT=${PROJECT_BINARY_DIR}")
