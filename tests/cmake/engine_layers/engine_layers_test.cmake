# The engine's layers, as the build enforces them (cmake/KavrelEngine.cmake):
# builds the two probes of the build tree BUILD_DIR. A platform file that
# includes a platform header builds; one that includes a core header fails,
# because the header is not there for it.
#   cmake -DBUILD_DIR=<build tree> -P engine_layers_test.cmake
function(build_probe name result_var output_var)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target kavrel_layer_probe_${name}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${output}" PARENT_SCOPE)
endfunction()

build_probe(lower result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "A platform file that includes a platform header did not build:\n${output}")
endif()

build_probe(upper result output)
if(result EQUAL 0)
  message(FATAL_ERROR "A platform file that includes a core header built: the layers are not enforced.")
endif()
if(NOT output MATCHES "kavrel/core/exceptions\\.h'?:? (No such file|file not found)")
  message(FATAL_ERROR "The back-include failed for another reason than the missing header:\n${output}")
endif()
message(STATUS "A back-include from platform to core fails to build, as it should.")
