# The launcher without data/app.so beside it: a clear message and exit code 1.
#   cmake -DREMOTE=<path of remote> -DWORK_DIR=<scratch folder> -P missing_module_test.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY ${REMOTE} DESTINATION ${WORK_DIR})
get_filename_component(name ${REMOTE} NAME)
execute_process(COMMAND ${WORK_DIR}/${name} RESULT_VARIABLE code ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(NOT code EQUAL 1)
  message(FATAL_ERROR "expected exit code 1 without the module, got '${code}'")
endif()
if(NOT err MATCHES "cannot load the application module .*/data/app\\.so")
  message(FATAL_ERROR "expected a message naming the missing module, got '${err}'")
endif()
message(STATUS "exit code 1 and: ${err}")
