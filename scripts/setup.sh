#!/usr/bin/env bash
# A newcomer's first command: installs what the build needs, builds, and
# calls a function module on the stand-in library's built-in SAP system.
#
#   scripts/setup.sh                                  calls STFC_CONNECTION
#   scripts/setup.sh FUNCTION [NAME=VALUE ...]        calls another module (asks for the password)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
export LD_LIBRARY_PATH="$PWD/build/rfcsim${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
if [ $# -eq 0 ]; then
  # The demo system's logon is public (rfcsim/include/rfcsim/control.h);
  # kavrel_call reads the password it lacks from standard input.
  printf '%s\n' kavrel-demo |
    build/examples/kavrel_call STFC_CONNECTION REQUTEXT="Hello from Kavrel"
else
  build/examples/kavrel_call "$@"
fi
