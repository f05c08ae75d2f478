#!/usr/bin/env bash
# examples/consumer as a user meets it: its wrapper units are what the code
# generator writes today, the package's engine component needs no Qt,
# pkg-config's flags build the engine program, and every program built
# against the prefix runs on the staged stand-in, in both widths.
#
# Usage: consumer_runs.sh <build dir> <source dir> <c++ compiler> <plugin probe>
# shellcheck source=tests/install/staged.sh
source "$(dirname "$0")/staged.sh"
use_stage consumer-runs
consumer=$(consumer_build)

# The checked-in wrapper units are what the code generator writes today (its
# time stamp aside, which must still keep the year's four digits).
for width in "utf16|units" "8bit|units8"; do
  unit=examples/consumer/units/${width%|*}/qmKavrelSTFC_CONNECTION.h
  grep -Eq '^/\* Time: \[[^]]*\b[0-9]{4}\b' "$source/$unit" || fail "$unit: its time stamp lacks a four-digit year"
  fresh=$build/tests/explorer/codegen/compiled/${width#*|}/qmKavrelSTFC_CONNECTION.h
  [[ -e $fresh ]] || continue
  if ! diff -u -I '^/\* Time: \[' "$source/$unit" "$fresh" >"$work/unit.diff"; then
    cat "$work/unit.diff" >&2
    fail "$unit differs from what the code generator writes now (copy $fresh there)"
  fi
done

# The engines alone need no Qt: the package found with Qt out of reach.
mkdir -p "$work/engine-only"
cat >"$work/engine-only/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(EngineOnly LANGUAGES CXX)
find_package(Kavrel 1.0 REQUIRED COMPONENTS engine)
if(NOT TARGET Kavrel::engine OR NOT TARGET Kavrel::engine8bit OR TARGET Kavrel::qmKavrelRt)
  message(FATAL_ERROR "COMPONENTS engine gives the two engines only")
endif()
CMAKE
if ! cmake -S "$work/engine-only" -B "$work/engine-only/build" -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON >"$work/engine-only.log" 2>&1; then
  cat "$work/engine-only.log" >&2
  fail "find_package(Kavrel COMPONENTS engine) needs more than the engines"
fi

# The engine alone, through pkg-config: the same program, one compile.
pc_flags=$(PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig pkg-config --cflags --libs kavrel-engine)
# shellcheck disable=SC2086 # flags
"$cxx" -std=c++20 -O0 -Wall -Wextra -Werror -I"$source/examples/consumer/units/utf16" \
  "$source/examples/consumer/engine_call.cpp" -o "$work/engine_call_pkgconfig" $pc_flags

use_standin
# The demo aliases keep no password: the programs read it (and nothing else).
for program in kavrel_consumer_engine kavrel_consumer_engine8bit; do
  out=$(echo kavrel-demo | "$consumer/$program" "$aliases" Demo "from $program") \
    || fail "$program: exit $?"
  if ! grep -q "ECHOTEXT = from $program" <<<"$out" || ! grep -q "RESPTEXT = System KVD, client 001, user DEMO" <<<"$out"; then
    fail "$program printed: $out"
  fi
done
out=$(echo kavrel-demo | "$work/engine_call_pkgconfig" "$aliases") || fail "engine_call (pkg-config): exit $?"
grep -q "ECHOTEXT = Hello from outside the tree" <<<"$out" || fail "engine_call (pkg-config) printed: $out"
for program in kavrel_consumer_table kavrel_consumer_table8bit; do
  out=$(echo kavrel-demo | timeout 60 "$consumer/$program" "$aliases" Demo --quit) || fail "$program: exit $?"
  grep -q "^4 rows of" <<<"$out" || fail "$program printed: $out"
done
# Client calls (connection string, structure, table, errors, asynchronous
# and transactional calls, the table reader) and the RFC server with its
# transaction handlers, in both widths: what docs/guide.md shows.
expect_lines() {
  local program=$1 out=$2
  shift 2
  local line
  for line in "$@"; do
    grep -qxF -- "$line" <<<"$out" || fail "$program did not print \"$line\"; it printed: $out"
  done
}
for program in kavrel_consumer_calls kavrel_consumer_calls8bit; do
  out=$(echo kavrel-demo | timeout 60 "$consumer/$program") || fail "$program: exit $?"
  expect_lines "$program" "$out" "connected to KVD, client 001" "RESPTEXT = rows: 2" \
    "ABAP exception NOT_FOUND: RFC custom exception 'NOT_FOUND': Material 4711 does not exist" \
    "customer 9999999999: not found (ExecFunction answered false)" \
    "order 0000777001 posted in a transaction" "ZKV_ORDER rows of order 0000777001: 1" \
    "first 3 customers in DE:"
done
for program in kavrel_consumer_server kavrel_consumer_server8bit; do
  out=$(timeout 60 "$consumer/$program") || fail "$program: exit $?"
  expect_lines "$program" "$out" "synchronous call: 2 posted" "first item back: BOLTS" \
    "empty order refused: NO_ORDER" "  check: new, run" "  function B-2, 1 items" "  commit" \
    "  check: done before, skipped" "  confirm" "  A-1: BOLTS" "  B-2: WASHERS"
  [[ $(grep -c "B-2: WASHERS" <<<"$out") == 1 ]] || fail "$program posted a repeated transaction twice: $out"
done

finish "examples/consumer runs from $prefix"
