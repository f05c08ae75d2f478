# Build helpers shared by every layer.

set(KAVREL_WARNINGS -Wall -Wextra)

# CI turns warnings into errors for every target of the tree (engine, stand-in,
# Qt layers, tests, benchmarks, examples); a developer's build only shows them.
option(KAVREL_WERROR "Treat compiler warnings as errors in every target" OFF)
if(KAVREL_WERROR)
  add_compile_options(-Werror)
endif()

# Precompiled Qt headers: the Qt headers are most of the compile time of a
# small Qt source file, so each Qt target parses them once. Sanitizer and
# normal trees each build their own.
option(KAVREL_QT_PCH "Precompile the Qt headers of the Qt targets" ON)
function(kavrel_qt_pch target)
  cmake_parse_arguments(ARG "" "" "EXTRA" ${ARGN})
  if(KAVREL_QT_PCH)
    target_precompile_headers(${target} PRIVATE ${ARG_EXTRA}
      <QObject> <QString> <QVariant> <QList> <QPointer> <functional> <memory> <string> <vector>)
  endif()
endfunction()

# The threaded test executables (see kavrel_test); empty when there are none.
add_custom_target(kavrel_threaded_tests)

# kavrel_test(<name> LIBS <libs...> [DIR <dir>] [LABELS <labels>])
# One GoogleTest executable from every *.cpp in DIR (default: the current
# source dir's <name> subfolder). Files named *_threaded_test.cpp build a
# second executable, test_<name>_threaded, whose tests also carry the label
# "threaded" (the ThreadSanitizer stage of CI runs only those). Every such
# executable is also a dependency of the target kavrel_threaded_tests, so that
# stage builds just them and the stand-in libraries they load.
#
# Tests of the Qt layers pass SUPPORT kavrel_test_support_qt (or its 8-bit
# twin, kavrel_test_support_qt_8bit): the same helpers built against the
# runtime library, so that the test process holds one engine.
# They run on the offscreen platform.
#
# PREFIX goes in front of every test name: the same sources built a second
# time (the 8-bit-character engine's suites) give tests of their own names.
#
# ONE_PROCESS registers the executable as one test, <PREFIX><name>, that runs
# all of its tests in one process, instead of one test (and one process) per
# GoogleTest case. The start of a process (loading Qt, the stand-in and the
# sanitizer runtimes) costs far more than most tests; the second builds of
# the suites, whose cases the first build lists one by one, run this way.
# KAVREL_TESTS_IN_ONE_PROCESS registers every executable so (the threaded
# one as <PREFIX><name>_threaded).
option(KAVREL_TESTS_IN_ONE_PROCESS
  "Register each test executable as one test that runs all its cases in one process" OFF)
function(kavrel_test name)
  # NO_THREADED leaves out the folder's *_threaded_test.cpp files.
  cmake_parse_arguments(ARG "NO_THREADED;ONE_PROCESS" "DIR;SUPPORT;PREFIX" "LIBS;LABELS" ${ARGN})
  set(_whole)
  set(_whole_threaded)
  if(ARG_ONE_PROCESS OR KAVREL_TESTS_IN_ONE_PROCESS)
    set(_whole ONE_PROCESS "${ARG_PREFIX}${name}")
  endif()
  if(KAVREL_TESTS_IN_ONE_PROCESS)
    set(_whole_threaded ONE_PROCESS "${ARG_PREFIX}${name}_threaded")
  endif()
  if(NOT ARG_SUPPORT)
    set(ARG_SUPPORT kavrel_test_support)
  endif()
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR}/${name})
  endif()
  file(GLOB _src CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  set(_threaded ${_src})
  list(FILTER _threaded INCLUDE REGEX "_threaded_test\\.cpp$")
  list(FILTER _src EXCLUDE REGEX "_threaded_test\\.cpp$")
  if(_src)
    _kavrel_test_executable(test_${name} "${_src}" "${ARG_LIBS};${ARG_SUPPORT}" "${ARG_LABELS}" "${ARG_PREFIX}" ${_whole})
  endif()
  if(_threaded AND NOT ARG_NO_THREADED)
    _kavrel_test_executable(test_${name}_threaded "${_threaded}" "${ARG_LIBS};${ARG_SUPPORT}" "${ARG_LABELS};threaded" "${ARG_PREFIX}" THREADED ${_whole_threaded})
    add_dependencies(kavrel_threaded_tests test_${name}_threaded)
  endif()
endfunction()

function(_kavrel_test_executable target sources libs labels prefix)
  cmake_parse_arguments(ARG "THREADED" "ONE_PROCESS" "" ${ARGN})
  add_executable(${target} ${sources})
  target_compile_options(${target} PRIVATE ${KAVREL_WARNINGS})
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(${target} PRIVATE ${libs} GTest::gtest GTest::gmock GTest::gtest_main)
  # Qt tests may declare small QObject classes of their own.
  set(_qt_support ${libs})
  list(FILTER _qt_support INCLUDE REGEX "^kavrel_test_support_qt")
  if(_qt_support)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    # One precompiled header for every Qt test executable of a character
    # width: its support library's (same flags and definitions).
    if(KAVREL_QT_PCH)
      target_precompile_headers(${target} REUSE_FROM ${_qt_support})
    endif()
  endif()
  # Tests load the stand-in and its variants at run time. The threaded
  # suites (locks and threads; never built for the 8-bit engine) load only
  # the default stand-in, so the ThreadSanitizer stage of CI, which builds
  # just them, compiles no 8-bit stand-in and links no variant.
  add_dependencies(${target} rfc32u)
  if(NOT ARG_THREADED)
    add_dependencies(${target} rfc32u_v46 rfc32u_v60 rfc32u_v64 rfc32u_v72 rfc32u_noitleng)
    if(TARGET rfc32)
      add_dependencies(${target} rfc32 rfc32_v46 rfc32_v60 rfc32_v64 rfc32_v72 rfc32_noitleng)
    endif()
  endif()
  set(_environment
    "KAVREL_RFCSIM_DIR=${KAVREL_RFCSIM_DIR};KAVREL_SOURCE_DIR=${CMAKE_SOURCE_DIR};QT_QPA_PLATFORM=offscreen")
  if(ARG_ONE_PROCESS)
    add_test(NAME ${ARG_ONE_PROCESS} COMMAND ${target})
    # A whole suite in one process: under the sanitizers the largest (the
    # 8-bit datasets', whose value paths run in every locale) takes close to
    # five minutes on a busy machine, beyond the five minutes a single case
    # gets (scripts/test.sh).
    set_tests_properties(${ARG_ONE_PROCESS} PROPERTIES LABELS "${labels}" ENVIRONMENT "${_environment}"
                                                        TIMEOUT 1200)
    return()
  endif()
  # Parameterised tests carry readable names of their own; the raw dump of
  # each parameter would only bloat the test names.
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_PREFIX "${prefix}")
  # Labels and environment are set by a file that CTest reads after the
  # discovered tests: gtest_discover_tests(PROPERTIES) passes each list item
  # as an argument of its own, which kept only the first label ("threaded"
  # was lost) and the first environment entry.
  set(_props "${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake")
  file(WRITE ${_props}
    "if(${target}_TESTS)\n"
    "  set_tests_properties(\${${target}_TESTS} PROPERTIES\n"
    "    LABELS \"${labels}\"\n"
    "    ENVIRONMENT \"${_environment}\")\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_props})
endfunction()
