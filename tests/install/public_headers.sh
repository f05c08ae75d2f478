#!/usr/bin/env bash
# Every installed header compiles alone, and after <QObject> (Qt's keyword
# macros slots, signals, emit, foreach on), with the flags the package gives
# a program (those examples/consumer was built with). Alone: each by itself,
# in the UTF-16 width. After <QObject>: all of them in one unit that starts
# with it, in each width; their include guards let every header's text be
# read there once, with the macros on, which is what a program that
# includes Qt first meets.
#
# Usage: public_headers.sh <build dir> <source dir> <c++ compiler> <plugin probe>
# shellcheck source=tests/install/staged.sh
source "$(dirname "$0")/staged.sh"
use_stage headers

consumer_flags kavrel_consumer_form >"$work/flags-utf16"
consumer_flags kavrel_consumer_form8bit >"$work/flags-8bit"
grep -qx -- '-DKAVREL_SAP_UC_8BIT=1' "$work/flags-8bit" || fail "the 8-bit runtime's flags lack its width: $(cat "$work/flags-8bit")"
cat >"$work/check-header" <<'SCRIPT'
# <c++> <flags file> <header>: the compiler's first errors.
mapfile -t flags <"$2"
echo "#include <$3>" | "$1" "${flags[@]}" -fsyntax-only -x c++ - 2>&1 | grep -m 3 error | sed "s|^|$3 (${2##*/}): |"
SCRIPT
(cd "$prefix/include" && find kavrel -name '*.h' | sort) >"$work/headers"
{ echo '#include <QObject>'; sed 's/.*/#include <&>/' "$work/headers"; } >"$work/all-headers.h"
# The two whole units first: they take longest.
{
  echo "$cxx $work/flags-utf16 $work/all-headers.h"
  echo "$cxx $work/flags-8bit $work/all-headers.h"
  sed "s|^|$cxx $work/flags-utf16 |" "$work/headers"
} | xargs -n 3 -P "$(nproc)" bash "$work/check-header" >"$work/header-errors"
if [[ -s $work/header-errors ]]; then
  cat "$work/header-errors" >&2
  fail "installed headers that do not compile by themselves or after Qt's"
fi

finish "the installed headers compile alone and after <QObject>"
