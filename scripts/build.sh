#!/usr/bin/env bash
# Configures and builds one build tree.
#   scripts/build.sh [build-dir] [sanitizers]
# sanitizers: empty, "address,undefined" or "thread".
# The environment may set, for this run only (every configure passes all of
# them, so a setting of one run never stays behind in the tree's cache):
#   KAVREL_OPT_FLAGS      replaces "-O2 -g" (CI: "-O1 -g1")
#   KAVREL_WERROR         ON: warnings are errors (CI)
#   KAVREL_BUILD_TARGETS  space-separated targets to build instead of all
#   KAVREL_COMPILER       "clang": clang and clang++ instead of the default
#                         compiler (taken when the tree is first configured;
#                         a tree keeps the compiler it was made with)
#   KAVREL_FUZZ           ON: the tree also builds the libFuzzer targets
#                         (clang, sanitizers "address,undefined"; CI's
#                         AddressSanitizer tree), which scripts/fuzz.sh runs
#   KAVREL_TESTS_IN_ONE_PROCESS
#                         ON: each test executable is one test of CTest,
#                         which runs all its cases in one process (CI's
#                         AddressSanitizer tree, where starting a process
#                         costs more than most tests); off: one test and
#                         one process per case, selectable by its name
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
sanitize=${2:-}
flags=${KAVREL_OPT_FLAGS:-"-O2 -g"}
if [[ ${KAVREL_COMPILER:-} == clang ]]; then
  export CC=clang CXX=clang++
fi
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVREL_SANITIZE="$sanitize" \
    -DKAVREL_WERROR="${KAVREL_WERROR:-OFF}" -DKAVREL_BUILD_FUZZ="${KAVREL_FUZZ:-OFF}" \
    -DKAVREL_TESTS_IN_ONE_PROCESS="${KAVREL_TESTS_IN_ONE_PROCESS:-OFF}" \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$flags -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$flags -DNDEBUG" \
    >"$log" 2>&1; then
  cat "$log"
  echo "Configuring $dir failed." >&2
  exit 1
fi
# shellcheck disable=SC2086 # a list of target names
cmake --build "$dir" ${KAVREL_BUILD_TARGETS:+--target $KAVREL_BUILD_TARGETS}
