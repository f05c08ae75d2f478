#!/usr/bin/env bash
# Every C++ block of the installed guide compiles as written, with its own
# includes and pkg-config's flags alone (guide_blocks.sh).
#
# Usage: guide.sh <build dir> <source dir> <c++ compiler> <plugin probe>
# shellcheck source=tests/install/staged.sh
source "$(dirname "$0")/staged.sh"
use_stage guide
bash "$source/tests/install/guide_blocks.sh" "$docdir/guide.md" "$cxx" "$prefix" "$libdir" "$work" \
  || fail "C++ blocks of the installed guide.md that do not compile"
finish "the installed guide's C++ blocks compile"
