# Smoke tests of remote.exe under Wine (label "wine"), included by
# runner/windows on Linux when the cross build is on. They run one after
# another in one Wine prefix kept in the build folder.
find_program(REMOTE_WINE wine)
if(NOT REMOTE_WINE)
  message(STATUS "Wine not found: the Windows runner's smoke tests are not registered")
  return()
endif()
set(wine_script ${CMAKE_CURRENT_LIST_DIR}/wine_smoke.sh)
set(wine_bundle ${REMOTE_WINDOWS_BUILD_DIR}/wine-bundle)
set(wine_work ${CMAKE_BINARY_DIR}/wine)

add_test(NAME wine_prefix COMMAND ${wine_script} prefix ${wine_bundle} ${wine_work})
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine TIMEOUT 600)
add_test(NAME wine_server_stop COMMAND ${wine_script} stop ${wine_bundle} ${wine_work})
set_tests_properties(wine_server_stop PROPERTIES FIXTURES_CLEANUP wine)

foreach(scenario text window-96 window-144 view-fails engine-fails no-module)
  add_test(NAME wine_runner_${scenario} COMMAND ${wine_script} ${scenario} ${wine_bundle} ${wine_work})
  set_tests_properties(wine_runner_${scenario} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300)
endforeach()

get_property(wine_tests DIRECTORY PROPERTY TESTS)
list(FILTER wine_tests INCLUDE REGEX "^wine_")
set_tests_properties(${wine_tests} PROPERTIES LABELS wine RESOURCE_LOCK wine_prefix SKIP_RETURN_CODE 77)
