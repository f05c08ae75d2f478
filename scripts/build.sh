#!/usr/bin/env bash
# Configures and builds one build tree.
#   scripts/build.sh [build-dir] [sanitizers]
# sanitizers: empty, "address,undefined" or "thread".
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
sanitize=${2:-}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVREL_SANITIZE="$sanitize" >/dev/null
cmake --build "$dir"
