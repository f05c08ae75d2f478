#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own folder and runs each
# for a bounded time, starting from its seed corpus (tests/fuzz/corpus/), as
# many at once as there are CPUs.
#   scripts/fuzz.sh [build-dir] [seconds per target] [target names...]
# Fails when a target finds a crash, a leak or a sanitizer report; the input
# that caused it is kept in tests/fuzz/crashes/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dir=${1:-build-fuzz}
seconds=${2:-25}
shift $(( $# > 2 ? 2 : $# ))
# Line tables are all a sanitizer report needs; -O1 keeps the build short.
configure_log=$(mktemp)
if ! CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
    -DKAVREL_BUILD_FUZZ=ON -DKAVREL_BUILD_TESTS=OFF -DKAVREL_BUILD_BENCH=OFF -DKAVREL_BUILD_GUI=OFF \
    >"$configure_log" 2>&1; then
  cat "$configure_log"
  rm -f "$configure_log"
  echo "Configuring $dir failed." >&2
  exit 1
fi
rm -f "$configure_log"
cmake --build "$dir" --target kavrel_fuzz_targets

targets=("$@")
if ((${#targets[@]} == 0)); then
  for corpus in tests/fuzz/corpus/*/; do
    name=$(basename "$corpus")
    [[ -x $dir/tests/fuzz/fuzz_$name ]] && targets+=("$name")
  done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# One target: new inputs go to a scratch corpus, so the seeds in the tree
# stay as they are. Leaves <name>.ok or <name>.failed beside its log.
run_one() {
  local name=$1 work crashes
  work=$(mktemp -d -p "$logs")
  crashes=$root/tests/fuzz/crashes/$name
  mkdir -p "$crashes"
  if (cd "$work" && "$root/$dir/tests/fuzz/fuzz_$name" -max_total_time="$seconds" \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$crashes/" \
        "$work" "$root/tests/fuzz/corpus/$name" >"$logs/$name.log" 2>&1); then
    touch "$logs/$name.ok"
  else
    touch "$logs/$name.failed"
  fi
  rm -rf "$work"
}

jobs=$(nproc)
for name in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  echo "=== fuzz_$name: ${seconds}s ==="
  run_one "$name" &
done
wait

failed=()
for name in "${targets[@]}"; do
  if [[ -f $logs/$name.ok ]]; then
    echo "fuzz_$name: $(grep -E '^Done ' "$logs/$name.log" || echo done)"
  else
    echo "=== fuzz_$name FAILED ==="
    tail -n 60 "$logs/$name.log"
    failed+=("$name")
  fi
done
if ((${#failed[@]})); then
  echo "Fuzz targets that failed: ${failed[*]} (inputs under tests/fuzz/crashes/)"
  exit 1
fi
