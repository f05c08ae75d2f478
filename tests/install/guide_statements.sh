#!/usr/bin/env bash
# What docs/guide.md, README.md and docs/components.md say a program meets,
# checked by programs built against the prefix alone (guide_statements/),
# one row a statement: the arguments of a program and the lines it must
# print (one ending in * is looked for anywhere in what it printed).
#
# Usage: guide_statements.sh <build dir> <source dir> <c++ compiler> <plugin probe>
# shellcheck source=tests/install/staged.sh
source "$(dirname "$0")/staged.sh"
use_stage guide-statements
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$stage CCACHE_NOHASHDIR=1
fi
cp -r "$source/tests/install/guide_statements" "$work/src"
cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER="$cxx" \
  "${launcher[@]}" -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g0" -DCMAKE_CXX_FLAGS="-Wall -Wextra -Werror" \
  -DUNITS="$prefix/share/doc/Kavrel/examples/consumer/units/utf16" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >"$work/configure.log" 2>&1 \
  || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
use_standin

# expect <what> <program and arguments...> -- <line>...
expect() {
  local what=$1 args=() line out
  shift
  while [[ $1 != -- ]]; do args+=("$1"); shift; done
  shift
  out=$(cd "$work" && timeout 60 "${args[@]}" 2>&1) || fail "$what: exit $? with: $out"
  for line in "$@"; do
    if [[ $line == *'*' ]]; then
      grep -qF -- "${line%'*'}" <<<"$out" || fail "$what: \"${line%'*'}\" not printed; printed: $out"
    else
      grep -qxF -- "$line" <<<"$out" || fail "$what: no line \"$line\"; printed: $out"
    fi
  done
}
engine=$work/build/engine_statements
qt=$work/build/qt_statements

# Guide, Connecting: the first blocks cannot log on without a login callback.
expect "logon without a callback" "$engine" logon -- "refused: *" "name or password is incorrect*"
# Guide, Typed values: C formats until setlocale(LC_ALL, "").
# grep reads all of its input here: one that stops at the first match leaves
# the writer to die of SIGPIPE, which pipefail takes for a failure.
if locale -a | grep -ix 'de_DE.utf-\?8' >/dev/null; then
  expect "setlocale" env LC_ALL=de_DE.UTF-8 "$engine" locale -- "before: 1.5" "after setlocale: 1.5" "after reset: 1,5"
  expect "setlocale first" env LC_ALL=de_DE.UTF-8 "$engine" locale-first -- "first: 1,5"
fi
# number_text.h: fixed notation for exponents -5 to 14.
expect "float texts" "$engine" numbers -- "0.00001" "0.000015" "100000000000000" "1E15" "1.5E-6"
# Guide, Asynchronous: MILLISECONDS unset goes as 0, not as the default of
# 1000: the answer comes at once (a few milliseconds on a busy machine).
out=$("$engine" slow-unset) || fail "Z_KV_SLOW unset: exit $?"
if ! [[ $out =~ ELAPSED\ ([0-9]+) ]] || ((BASH_REMATCH[1] >= 500)); then fail "Z_KV_SLOW unset printed: $out"; fi
out=$("$engine" slow-200) || fail "Z_KV_SLOW 200: exit $?"
if ! [[ $out =~ ELAPSED\ ([0-9]+) ]] || ((BASH_REMATCH[1] < 200)); then fail "Z_KV_SLOW with 200 printed: $out"; fi
# Guide, Errors: the trace is UTF-16LE with a byte order mark; iconv reads it.
"$engine" trace "$work/my.trc" >/dev/null || fail "trace: exit $?"
[[ $(head -c 2 "$work/my.trc" | od -An -tx1 | tr -d ' ') == fffe ]] || fail "the trace has no UTF-16LE byte order mark"
iconv -f UTF-16 -t UTF-8 "$work/my.trc" | grep RfcOpen >/dev/null || fail "iconv -f UTF-16 does not read the trace"
# Guide, An RFC server: an ini destination registers; a program id set after it replaces it.
printf 'DEST=DEST\nTYPE=R\nPROGID=KAVREL_CONSUMER\nGWHOST=sapgw.example.com\nGWSERV=sapgw00\n' >"$work/SAPRFC.INI"
expect "ini destination" "$engine" server-dest -- "Active 1"
expect "ini destination and a program id" "$engine" server-dest-progid -- "Active 0" \
  "RfcAccept: a registration needs a program id (-a) and a gateway host (-g); the command line lacks a gateway host and names no ini destination (-D)*"
printf 'DEST=DEST\nTYPE=R\nGWHOST=sapgw.example.com\n' >"$work/SAPRFC.INI"
expect "ini destination without PROGID" "$engine" server-dest -- "Active 0" \
  "RfcAccept: a registration needs a program id (-a) and a gateway host (-g); destination DEST in the ini file SAPRFC.INI gives no PROGID*"

# Guide, Qt programs: another error display, nothing waits offscreen.
expect "error display" "$qt" display -- "display: shown, not waited for"
# components.md, Grid over a dataset: the message quotes the value.
expect "grid range" "$qt" grid-range -- "Value '12345678901234567890123' is out of the range of field 'ID' (-2147483648 to 2147483647).*"
# components.md, Loading and File format.
expect "form loading" "$qt" form-loading -- "refused: A: To perform this operation the connection 'C' must be active."
expect "form name once" "$qt" form-no-function -- "refused: T: RFC Function or TableName properties is not defined."
expect "form format" "$qt" form-format -- \
  'refused: The form'"'"'s format "Other form" is not "Kavrel form": this is no Kavrel form.'
# components.md, datasets: bookmarks, searches, threads.
expect "bookmarks" "$qt" bookmark -- "valid 0" "RecNo 3" \
  "refused: Rows: The bookmark names no record of this dataset: its record was deleted, or it is no bookmark."
expect "searches" "$qt" locate -- \
  "refused: Rows: The key fields 'ID;NAME' take 2 values, one for each field; 1 given: '3'." \
  "refused: Rows: The key value 'abc' of field 'ID' is no number."
expect "threads" "$qt" thread -- "Active 1" "refused: Function1: ExecFunction cannot be called from thread 'worker'*" \
  "refused: Connection1: SetActive(false) cannot be called from thread 'worker'*" \
  "refused: Rows: Edit cannot be called from thread 'worker'*"

finish "the statements of the guide hold against $prefix"
