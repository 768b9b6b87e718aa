# Included by the Windows cross build: the module's test double (data\app.dll)
# and a bundle of remote.exe with it, for the Wine smoke tests.
set(REMOTE_WINE_BUNDLE_DIR ${CMAKE_BINARY_DIR}/wine-bundle)
add_library(module_double SHARED ${CMAKE_CURRENT_LIST_DIR}/module_double.cpp)
target_include_directories(module_double PRIVATE ${REMOTE_SOURCE_ROOT}/app)
target_compile_definitions(module_double PRIVATE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
target_compile_options(module_double PRIVATE -Wall -Wextra -Wpedantic)
target_link_options(module_double PRIVATE -static)
target_link_libraries(module_double PRIVATE version advapi32 user32 gdi32)
set_target_properties(module_double PROPERTIES
  PREFIX "" OUTPUT_NAME app
  RUNTIME_OUTPUT_DIRECTORY ${REMOTE_WINE_BUNDLE_DIR}/data)
add_custom_command(TARGET remote POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${REMOTE_WINE_BUNDLE_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:remote> ${REMOTE_WINE_BUNDLE_DIR}/remote.exe)

add_executable(runner_text_test ${CMAKE_CURRENT_LIST_DIR}/text_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/text.cpp)
target_include_directories(runner_text_test PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(runner_text_test PRIVATE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
target_compile_options(runner_text_test PRIVATE -Wall -Wextra -Wpedantic)
target_link_options(runner_text_test PRIVATE -static)
target_link_libraries(runner_text_test PRIVATE shell32)
set_target_properties(runner_text_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${REMOTE_WINE_BUNDLE_DIR})

add_executable(url_receiver ${CMAKE_CURRENT_LIST_DIR}/url_receiver.cpp)
target_compile_options(url_receiver PRIVATE -Wall -Wextra -Wpedantic)
target_link_options(url_receiver PRIVATE -static)
set_target_properties(url_receiver PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${REMOTE_WINE_BUNDLE_DIR})
