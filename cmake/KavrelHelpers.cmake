# Build helpers shared by every layer.

set(KAVREL_WARNINGS -Wall -Wextra)

# kavrel_engine_area(<name> [DEPS <area-or-lib>...])
# One static library per engine area, built from engine/src/<name>/*.cpp.
# Areas keep the engine's pieces independently buildable; kavrel_engine
# links them all.
function(kavrel_engine_area name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/${name}/*.cpp)
  add_library(kavrel_${name} STATIC ${_src})
  target_include_directories(kavrel_${name}
    PUBLIC ${KAVREL_ENGINE_INCLUDE_DIR}
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_compile_options(kavrel_${name} PRIVATE ${KAVREL_WARNINGS})
  target_link_libraries(kavrel_${name} PUBLIC ${ARG_DEPS})
  set_property(GLOBAL APPEND PROPERTY KAVREL_ENGINE_AREAS kavrel_${name})
endfunction()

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
  gtest_discover_tests(${target}
    PROPERTIES LABELS "${labels}"
               ENVIRONMENT "KAVREL_RFCSIM_DIR=${KAVREL_RFCSIM_DIR};KAVREL_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    DISCOVERY_TIMEOUT 60)
endfunction()
