#!/bin/sh
# kavrel_call's documented exit codes against the stand-in's demo system:
# 0 done, 2 bad command line, 3 logon or connection failure (an RFC
# library that cannot be loaded too), 4 the call failed. Run by CTest:
#   kavrel_call_exit_codes.sh KAVREL_CALL SOURCE_DIR STAND_IN_DIR
set -u
call=$1
source_dir=$2
export LD_LIBRARY_PATH=$3

# A registry of our own: never the one of whoever runs the tests.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KAVREL_REGISTRY_DIR="$work"
aliases="$source_dir/examples/demo-aliases.ini"
# The demo logon's password lives in the stand-in's control header only.
password=$(sed -n 's/^#define RFCSIM_DEMO_PASSWORD u"\(.*\)"$/\1/p' "$source_dir/rfcsim/include/rfcsim/control.h")
[ -n "$password" ] || { echo "no demo password in control.h"; exit 1; }

failures=0
# expect CODE PASSWORD_LINE ARGUMENTS...: runs kavrel_call with the line on
# standard input (where it reads logon values when that is no terminal).
expect() {
  code=$1
  line=$2
  shift 2
  printf '%s\n' "$line" | "$call" "$@" >"$work/out" 2>&1
  got=$?
  if [ "$got" -ne "$code" ]; then
    echo "FAILED: kavrel_call $* gave $got, expected $code"
    sed 's/^/    /' "$work/out"
    failures=$((failures + 1))
  else
    echo "ok: kavrel_call $* -> $code"
  fi
}

expect 2 "" 
expect 2 "" --aliases "$work/missing.ini" STFC_CONNECTION
expect 2 "" --alias
expect 2 "$password" --aliases "$aliases" STFC_CONNECTION NOT_A_PAIR
expect 3 "wrong-$password" --aliases "$aliases" STFC_CONNECTION
expect 3 "$password" --aliases "$aliases" --alias NoSuchAlias STFC_CONNECTION
# No RFC library to load: the connection fails.
mkdir "$work/nolib"
LD_LIBRARY_PATH="$work/nolib"
expect 3 "$password" --aliases "$aliases" STFC_CONNECTION
grep -q "SAP RFC library is required" "$work/out" ||
  { echo "FAILED: the load failure is not told"; sed 's/^/    /' "$work/out"; failures=$((failures + 1)); }
LD_LIBRARY_PATH=$3
expect 4 "$password" --aliases "$aliases" Z_KV_NO_SUCH_MODULE
expect 4 "$password" --aliases "$aliases" Z_KV_SYSTEM_FAILURE
expect 0 "$password" --aliases "$aliases" STFC_CONNECTION REQUTEXT=hello
grep -q "hello" "$work/out" || { echo "FAILED: the echo is missing"; failures=$((failures + 1)); }
# A stored value with a double quote would end its pair early and carry
# the rest as pairs of its own: refused, naming the key and never the text.
printf '[Demo]\nTYPE=3\nASHOST=sapdemo\nSYSNR=00\nCLIENT=001\nUSER=DEMO" PASSWD=Hidden-0815\nLANG=EN\n' \
  >"$work/quote.ini"
expect 3 "$password" --aliases "$work/quote.ini" STFC_CONNECTION
if ! grep -q "value of USER" "$work/out" || grep -q "Hidden-0815" "$work/out"; then
  echo "FAILED: the quoted value is not refused as it should be"
  sed 's/^/    /' "$work/out"
  failures=$((failures + 1))
fi
# An ABAP exception shows the module's own text beside its name.
expect 4 "$password" --aliases "$aliases" Z_KV_RAISE EXCEPTION=MY_ERROR "MESSAGE=Material 4711 is locked"
grep -q "RFC custom exception 'MY_ERROR': Material 4711 is locked" "$work/out" ||
  { echo "FAILED: the exception's text is missing"; sed 's/^/    /' "$work/out"; failures=$((failures + 1)); }

[ "$failures" -eq 0 ]
