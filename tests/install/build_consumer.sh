#!/usr/bin/env bash
# The second fixture: examples/consumer configured and built against the
# staged prefix alone, for the tests that run its programs and read its
# compile flags. The build stays in the staging folder.
#
# Usage: build_consumer.sh <build dir> <source dir> <c++ compiler> <plugin probe>
# shellcheck source=tests/install/staged.sh
source "$(dirname "$0")/staged.sh"
use_stage consumer-logs
consumer=$(consumer_build)
rm -rf "$consumer" "$stage/consumer-src"
cp -r "$source/examples/consumer" "$stage/consumer-src"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # Paths relative to the staging folder, whose name changes every run.
  export CCACHE_BASEDIR=$stage CCACHE_NOHASHDIR=1
fi
# Nothing but the prefix: no package registry, no Qt-less surprises.
cmake -S "$stage/consumer-src" -B "$consumer" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER="$cxx" "${launcher[@]}" -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g0" \
  -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$work/consumer.log" \
  || { cat "$work/consumer.log"; exit 1; }
kavrel_dir=$(sed -n 's/^Kavrel_DIR:PATH=//p' "$consumer/CMakeCache.txt")
[[ $kavrel_dir == "$prefix"/* ]] || fail "find_package(Kavrel) took $kavrel_dir"
cmake --build "$consumer" >"$work/consumer-build.log" \
  || { cat "$work/consumer-build.log"; exit 1; }
finish "examples/consumer built against $prefix"
