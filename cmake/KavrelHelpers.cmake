# Build helpers shared by every layer.

set(KAVREL_WARNINGS -Wall -Wextra)

# kavrel_test(<name> LIBS <libs...> [DIR <dir>] [LABELS <labels>])
# One GoogleTest executable from every *.cpp in DIR (default: the current
# source dir's <name> subfolder). Files named *_threaded_test.cpp build a
# second executable, test_<name>_threaded, whose tests also carry the label
# "threaded" (the ThreadSanitizer stage of CI runs only those).
function(kavrel_test name)
  cmake_parse_arguments(ARG "" "DIR" "LIBS;LABELS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  endif()
  file(GLOB _src CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  set(_threaded ${_src})
  list(FILTER _threaded INCLUDE REGEX "_threaded_test\\.cpp$")
  list(FILTER _src EXCLUDE REGEX "_threaded_test\\.cpp$")
  if(_src)
    _kavrel_test_executable(test_${name} "${_src}" "${ARG_LIBS}" "${ARG_LABELS}")
  endif()
  if(_threaded)
    _kavrel_test_executable(test_${name}_threaded "${_threaded}" "${ARG_LIBS}" "${ARG_LABELS};threaded")
  endif()
endfunction()

function(_kavrel_test_executable target sources libs labels)
  add_executable(${target} ${sources})
  target_compile_options(${target} PRIVATE ${KAVREL_WARNINGS})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(${target} PRIVATE ${libs} kavrel_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  # Tests load the stand-in and its variants at run time.
  add_dependencies(${target} rfc32u rfc32u_v46 rfc32u_v60 rfc32u_v64 rfc32u_v72 rfc32u_noitleng)
  gtest_discover_tests(${target}
    PROPERTIES LABELS "${labels}"
               ENVIRONMENT "KAVREL_RFCSIM_DIR=${KAVREL_RFCSIM_DIR};KAVREL_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()
