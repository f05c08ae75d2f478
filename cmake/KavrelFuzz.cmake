# libFuzzer targets (KAVREL_BUILD_FUZZ=ON, clang only).
#
# The whole tree of a fuzz build is compiled with libFuzzer's coverage
# instrumentation and AddressSanitizer + UndefinedBehaviorSanitizer, so the
# engine code a fuzz target reaches (and the stand-in library it loads) is
# instrumented as well; only the fuzz executables link libFuzzer's main.
#
# Two kinds of tree:
# - scripts/fuzz.sh's own folder (KAVREL_SANITIZE empty), which builds just
#   the fuzz targets, the engine and the stand-in: everything is compiled
#   with the coverage and the sanitizers from here;
# - the AddressSanitizer + UndefinedBehaviorSanitizer tree of the tests
#   (KAVREL_SANITIZE=address,undefined; CI's), which builds the fuzz targets
#   beside the tests from the same objects, so that CI compiles the engine
#   and the stand-in once for both. There the coverage goes only into what
#   a fuzz target runs: the UTF-16 engine, the stand-in's simulation and the
#   targets themselves, compiled at -O1 as in a fuzz tree of their own (at
#   the tree's -O0 a target runs a half to a third as many inputs in its
#   time). The tests run that code too, faster for the -O1 and still under
#   both sanitizers; outside a fuzz executable the coverage hooks are the
#   sanitizer runtime's empty ones. The rest of the tree (the 8-bit engine,
#   the Qt layers, the tests) is compiled as without fuzz targets.

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "KAVREL_BUILD_FUZZ needs clang (configure with CC=clang CXX=clang++)")
endif()
if(KAVREL_SANITIZE)
  if(NOT KAVREL_SANITIZE STREQUAL "address,undefined")
    message(FATAL_ERROR "KAVREL_BUILD_FUZZ goes with KAVREL_SANITIZE empty or 'address,undefined', "
                        "not '${KAVREL_SANITIZE}'")
  endif()
  # The coverage, and -O1 after the tree's own -O flag on the command line.
  set(KAVREL_FUZZ_COVERAGE -fsanitize=fuzzer-no-link -O1)
  # Once every folder is read, the engine and the stand-in exist.
  function(_kavrel_fuzz_coverage_of_shared_code)
    get_target_property(_areas kavrel_engine KAVREL_ENGINE_AREAS)
    foreach(_target IN LISTS _areas ITEMS rfcsim_core rfc32u)
      target_compile_options(${_target} PRIVATE ${KAVREL_FUZZ_COVERAGE})
    endforeach()
  endfunction()
  cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _kavrel_fuzz_coverage_of_shared_code)
else()
  # Everything this tree builds is what the fuzz targets run.
  set(KAVREL_FUZZ_COVERAGE)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()

# Every fuzz target; scripts/fuzz.sh builds this one target.
add_custom_target(kavrel_fuzz_targets)

# kavrel_fuzz(<name> SOURCES <files...> [LIBS <libs...>] [INCLUDES <dirs...>])
# Builds fuzz_<name>; its seed corpus is tests/fuzz/corpus/<name>/.
function(kavrel_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_executable(fuzz_${name} ${ARG_SOURCES})
  target_compile_options(fuzz_${name} PRIVATE ${KAVREL_WARNINGS} ${KAVREL_FUZZ_COVERAGE})
  target_include_directories(fuzz_${name} PRIVATE ${ARG_INCLUDES})
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(kavrel_fuzz_targets fuzz_${name})
  # In a test tree, the seed corpus once as a test: libFuzzer runs each file
  # named on its command line and writes nothing back.
  if(KAVREL_BUILD_TESTS)
    file(GLOB _seeds CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name}/*)
    add_test(NAME fuzz_corpus.${name} COMMAND fuzz_${name} ${_seeds})
    set_tests_properties(fuzz_corpus.${name} PROPERTIES LABELS "fuzz_corpus")
  endif()
endfunction()
