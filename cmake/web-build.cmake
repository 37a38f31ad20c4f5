# The engine in WebAssembly for the web page (Debian's emscripten): the same
# engine/ and app/ sources, the engine's single-threaded drive (engine/web/), the
# page's host (platform/web/) and the page's window of web/. No threads, no pipe:
# nothing of the native drive, Qt, Win32 or POSIX is compiled here. Included from
# the top-level CMakeLists.txt when the toolchain is emscripten's.
set(SOLVANE_WEB_EXCLUDED
  # The threaded drive: engine thread, private channel, serial reader thread.
  engine/comm_control.cpp engine/command_channel.cpp engine/port_link.cpp
  # The heartbeat thread (the page's timer ticks instead) and the session built on
  # the threaded drive (web/web_session.* wires the browser's).
  app/heart_beat.cpp app/app_session.cpp)

function(solvane_web_sources out)
  set(result "")
  foreach(pattern IN LISTS ARGN)
    file(GLOB found CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${pattern}")
    list(APPEND result ${found})
  endforeach()
  list(FILTER result EXCLUDE REGEX "_(posix|win32)(_test)?\\.cpp$")
  foreach(excluded IN LISTS SOLVANE_WEB_EXCLUDED)
    list(REMOVE_ITEM result "${CMAKE_SOURCE_DIR}/${excluded}")
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# emscripten's JavaScript optimiser needs Debian's acorn, which a Node that is not
# Debian's own does not find by itself.
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK
  "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")

solvane_web_sources(WEB_CORE_SOURCES util/*.cpp app/*.cpp engine/*.cpp engine/web/*.cpp platform/web/*.cpp
                    platform/port_diagnosis.cpp)
list(REMOVE_ITEM WEB_CORE_SOURCES "${CMAKE_SOURCE_DIR}/platform/web/js_host_web.cpp")
add_library(solvane_web_core STATIC ${WEB_CORE_SOURCES} ${SOLVANE_TRANSLATION_TABLES})
target_include_directories(solvane_web_core SYSTEM PRIVATE ${SOLVANE_THIRD_PARTY_INCLUDE})

solvane_web_sources(WEB_WINDOW_SOURCES web/*.cpp)
list(REMOVE_ITEM WEB_WINDOW_SOURCES "${CMAKE_SOURCE_DIR}/web/module_web.cpp")
add_library(solvane_web_window STATIC ${WEB_WINDOW_SOURCES})
target_include_directories(solvane_web_window SYSTEM PRIVATE ${SOLVANE_THIRD_PARTY_INCLUDE})
target_link_libraries(solvane_web_window PUBLIC solvane_web_core)

# The module for the page: createSolvaneEngine({host}) (web/engine_api.md).
set(SOLVANE_WEB_EXPORTS
  _main _malloc _free _solvane_texts _solvane_receive_buffer _solvane_receive_buffer_size _solvane_choose_file
  _solvane_port_chosen _solvane_port_over_usb _solvane_connect _solvane_disconnect _solvane_upload _solvane_finish _solvane_received
  _solvane_port_not_chosen _solvane_port_lost _solvane_tick _solvane_report
  _solvane_set_language _solvane_translate
  _solvane_catalogue_load _solvane_catalogue_fetch _solvane_catalogue_fetch_progress
  _solvane_catalogue_fetch_failed _solvane_catalogue_fetched)
list(JOIN SOLVANE_WEB_EXPORTS "," SOLVANE_WEB_EXPORT_LIST)
set(SOLVANE_WEB_LINK_OPTIONS
  -sMODULARIZE=1 -sEXPORT_NAME=createSolvaneEngine
  -sENVIRONMENT=web,node
  -sALLOW_MEMORY_GROWTH=1
  # Host calls suspend the engine until the page's promise settles; the engine's
  # deepest call chain (connect, handshake, frame write) needs more than 4 KiB.
  -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
  "-sASYNCIFY_IMPORTS=['solvane_host_open_port','solvane_host_set_speed','solvane_host_write','solvane_host_close','emscripten_sleep']"
  "-sEXPORTED_FUNCTIONS=[${SOLVANE_WEB_EXPORT_LIST}]"
  "-sEXPORTED_RUNTIME_METHODS=['ccall','UTF8ToString']"
  --post-js "${CMAKE_SOURCE_DIR}/web/engine_api.js")

function(solvane_web_module target)
  add_executable(${target} web/module_web.cpp platform/web/js_host_web.cpp)
  target_include_directories(${target} SYSTEM PRIVATE ${SOLVANE_THIRD_PARTY_INCLUDE})
  target_link_libraries(${target} PRIVATE solvane_web_window)
  target_link_options(${target} PRIVATE ${SOLVANE_WEB_LINK_OPTIONS} ${ARGN})
  set_target_properties(${target} PROPERTIES SUFFIX ".js"
    LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/engine_api.js")
endfunction()
# solvane_engine.js beside solvane_engine.wasm, for the hosted folder; one file
# with the WebAssembly inside, for the page that is opened from disk.
solvane_web_module(solvane_engine)
solvane_web_module(solvane_engine_single -sSINGLE_FILE=1)

if(SOLVANE_TESTS)
  # The engine's own tests, built the same way and run under Node: GoogleTest
  # from the sources Debian's googletest package installs.
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(SOLVANE_WEB_UNIT_TESTS
    data_transfer device_core device_table dispatcher file_examination firmware_check
    firmware_upload front_end_texts handshake image_builder reply_assembler request_frames
    text_helpers silence_watch upload_file utf version_titles sha256 support_report window_model
    maker_catalogue catalogue_offer)
  set(web_test_sources "")
  foreach(name IN LISTS SOLVANE_WEB_UNIT_TESTS)
    list(APPEND web_test_sources tests/unit/${name}_test.cpp)
  endforeach()
  file(GLOB web_own_tests CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/web/*.cpp")
  # The simulated device, for fixtures and as the far end of the drive's tests.
  solvane_web_sources(WEB_SIM_SOURCES sim/*.cpp)
  list(FILTER WEB_SIM_SOURCES EXCLUDE REGEX "sim/main_.*\\.cpp$")
  add_executable(tests_web ${web_test_sources} ${web_own_tests} ${WEB_SIM_SOURCES}
                 tests/support/test_main.cpp)
  target_include_directories(tests_web PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(tests_web PRIVATE solvane_web_window gtest gmock)
  # Node reads the test program's files from the real file system (NODERAWFS):
  # the fixtures write under the system's temporary folder.
  target_link_options(tests_web PRIVATE -sALLOW_MEMORY_GROWTH=1 -sNODERAWFS=1 -sENVIRONMENT=node -sSINGLE_FILE=1
                      -sEXIT_RUNTIME=1)
  set_target_properties(tests_web PROPERTIES SUFFIX ".js")

  # Both under ctest (label web): the engine's tests, run from the build folder so
  # that their files land there, and the module's page API with a scripted host.
  # The module against the simulated device needs the native build: see
  # scripts/web-build.sh.
  find_program(SOLVANE_NODE NAMES node nodejs REQUIRED)
  add_test(NAME web.tests_web COMMAND ${SOLVANE_NODE} $<TARGET_FILE:tests_web>
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  add_test(NAME web.engine_api
           COMMAND ${SOLVANE_NODE} ${CMAKE_SOURCE_DIR}/web/node/engine_api_test.js
                   $<TARGET_FILE:solvane_engine>)
  set_tests_properties(web.tests_web PROPERTIES LABELS "web;unit" TIMEOUT 600)
  set_tests_properties(web.engine_api PROPERTIES LABELS web TIMEOUT 300)
endif()
