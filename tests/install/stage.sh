#!/usr/bin/env bash
# The install tests' fixture: installs the build tree to a fresh staging
# folder outside it and records where (staged.sh). A folder left by a run
# that was stopped before its cleanup goes first.
#
# Usage: stage.sh <build dir> <source dir> <c++ compiler> <plugin probe>
# shellcheck source=tests/install/staged.sh
source "$(dirname "$0")/staged.sh"
if [[ -s $stage_record ]]; then
  old=$(<"$stage_record")
  [[ $old == */kavrel-install-test.* ]] && rm -rf "$old"
fi
rm -f "$stage_record"
stage=$(mktemp -d "${TMPDIR:-/tmp}/kavrel-install-test.XXXXXX")
echo "== cmake --install $build --prefix $stage/prefix"
if ! cmake --install "$build" --prefix "$stage/prefix" >"$stage/install.log" 2>&1; then
  cat "$stage/install.log" >&2
  rm -rf "$stage"
  exit 1
fi
echo "$stage" >"$stage_record.new"
mv "$stage_record.new" "$stage_record"
finish "staged in $stage"
