# libFuzzer targets (KAVREL_BUILD_FUZZ=ON, clang only).
#
# The whole tree of a fuzz build is compiled with coverage instrumentation
# and AddressSanitizer + UndefinedBehaviorSanitizer, so the engine code a
# fuzz target reaches (and the stand-in library it loads) is instrumented as
# well; only the fuzz executables link libFuzzer's main. Keep such a build in
# its own folder: scripts/fuzz.sh does.

if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "KAVREL_BUILD_FUZZ needs clang (configure with CC=clang CXX=clang++)")
endif()
if(KAVREL_SANITIZE)
  message(FATAL_ERROR "KAVREL_BUILD_FUZZ brings its own sanitizers; leave KAVREL_SANITIZE empty")
endif()

add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                    -fno-sanitize-recover=all)
add_link_options(-fsanitize=address,undefined)

# Every fuzz target; scripts/fuzz.sh builds this one target.
add_custom_target(kavrel_fuzz_targets)

# kavrel_fuzz(<name> SOURCES <files...> [LIBS <libs...>] [INCLUDES <dirs...>])
# Builds fuzz_<name>; its seed corpus is tests/fuzz/corpus/<name>/.
function(kavrel_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
  add_executable(fuzz_${name} ${ARG_SOURCES})
  target_compile_options(fuzz_${name} PRIVATE ${KAVREL_WARNINGS})
  target_include_directories(fuzz_${name} PRIVATE ${ARG_INCLUDES})
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(kavrel_fuzz_targets fuzz_${name})
endfunction()
