#!/usr/bin/env bash
# The install tests' cleanup: removes the staging folder stage.sh made.
#
# Usage: unstage.sh <build dir> <source dir> <c++ compiler> <plugin probe>
# shellcheck source=tests/install/staged.sh
source "$(dirname "$0")/staged.sh"
if [[ -s $stage_record ]]; then
  stage=$(<"$stage_record")
  [[ $stage == */kavrel-install-test.* ]] && rm -rf "$stage"
fi
rm -f "$stage_record"
finish "staging folder removed"
