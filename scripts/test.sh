#!/usr/bin/env bash
# Builds and runs the test suites.
#   scripts/test.sh [build-dir] [sanitizers] [ctest arguments...]
# The build is scripts/build.sh's, with its settings from the environment:
# KAVREL_BUILD_TARGETS (space-separated) builds only those targets instead of
# the whole tree, e.g. "kavrel_threaded_tests" for the ThreadSanitizer stage;
# KAVREL_OPT_FLAGS replaces "-O2 -g" (e.g. "-O1 -g1": line tables are all a
# sanitizer report needs, and the build takes about 40% less time);
# KAVREL_WERROR=ON makes warnings errors.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
sanitize=${2:-}
shift $(( $# > 2 ? 2 : $# ))
scripts/build.sh "$dir" "$sanitize"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 300 "$@"
