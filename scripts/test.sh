#!/usr/bin/env bash
# Builds and runs the test suites.
#   scripts/test.sh [build-dir] [sanitizers] [ctest arguments...]
# KAVREL_BUILD_TARGETS (space-separated) builds only those targets instead of
# the whole tree, e.g. "kavrel_threaded_tests" for the ThreadSanitizer stage.
# KAVREL_OPT_FLAGS replaces "-O2 -g" (e.g. "-O1 -g1": line tables are all a
# sanitizer report needs, and the build takes about 40% less time).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
sanitize=${2:-}
shift $(( $# > 2 ? 2 : $# ))
if [[ -n ${KAVREL_BUILD_TARGETS:-}${KAVREL_OPT_FLAGS:-} ]]; then
  flags=${KAVREL_OPT_FLAGS:-"-O2 -g"}
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVREL_SANITIZE="$sanitize" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags -DNDEBUG" >/dev/null
  # shellcheck disable=SC2086 # a list of target names
  cmake --build "$dir" ${KAVREL_BUILD_TARGETS:+--target $KAVREL_BUILD_TARGETS}
else
  scripts/build.sh "$dir" "$sanitize"
fi
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)" --timeout 300 "$@"
