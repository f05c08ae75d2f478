#!/usr/bin/env bash
# A newcomer's first command: installs what the build needs, builds, and runs
# the demo against the stand-in library's built-in SAP system.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
LD_LIBRARY_PATH="$PWD/build/rfcsim${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" build/examples/kavrel_demo "$@"
