# The fuzz targets of a test tree without libFuzzer (KAVREL_BUILD_FUZZ=OFF):
# each is built with tests/fuzz/corpus_replay_main.cpp in place of
# libFuzzer's main, and runs its seed corpus once as the test
# fuzz_corpus.<name>, so that a seed that fails is seen in every build.

# libFuzzer's FuzzedDataProvider.h (a header of its own, which some targets
# read their input with) from clang's headers, copied into the tree: the
# folder of clang's headers itself would put clang's own stddef.h and the
# like before the compiler's.
file(GLOB _provider /usr/lib/llvm-*/lib/clang/*/include/fuzzer/FuzzedDataProvider.h)
set(KAVREL_FUZZ_REPLAY_INCLUDE ${CMAKE_BINARY_DIR}/fuzz_replay_include)
if(_provider)
  list(GET _provider 0 _provider)
  configure_file(${_provider} ${KAVREL_FUZZ_REPLAY_INCLUDE}/fuzzer/FuzzedDataProvider.h COPYONLY)
endif()

# kavrel_fuzz(<name> SOURCES <files...> [LIBS <libs...>] [INCLUDES <dirs...>])
# Builds fuzz_<name>; its seed corpus is tests/fuzz/corpus/<name>/.
function(kavrel_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  set(_main ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus_replay_main.cpp)
  add_executable(fuzz_${name} ${ARG_SOURCES} ${_main})
  # The main asks whether the target has LLVMFuzzerInitialize (a weak
  # symbol): in a unity batch with the target the compiler knows it has.
  set_source_files_properties(${_main} TARGET_DIRECTORY fuzz_${name} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  target_compile_options(fuzz_${name} PRIVATE ${KAVREL_WARNINGS})
  target_include_directories(fuzz_${name} PRIVATE ${ARG_INCLUDES} ${KAVREL_FUZZ_REPLAY_INCLUDE})
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
  add_test(NAME fuzz_corpus.${name} COMMAND fuzz_${name} ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name})
  set_tests_properties(fuzz_corpus.${name} PROPERTIES LABELS "fuzz_corpus")
endfunction()
