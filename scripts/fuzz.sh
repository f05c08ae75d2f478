#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time,
# starting from its seed corpus (tests/fuzz/corpus/), as many at once as
# there are CPUs.
#   scripts/fuzz.sh [build-dir] [seconds per target] [target names...]
# The build folder is either a fuzz tree of its own (the default,
# build-fuzz: the engine and the stand-in, -O1, nothing else), configured
# here; or a tree of the tests that carries the fuzz targets, built by
# scripts/build.sh with KAVREL_FUZZ=ON (CI's AddressSanitizer tree,
# build-asan), which is used as it was configured.
# Fails when a target finds a crash, a leak or a sanitizer report; the input
# that caused it is kept in tests/fuzz/crashes/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
dir=${1:-build-fuzz}
seconds=${2:-25}
shift $(( $# > 2 ? 2 : $# ))
cache=$dir/CMakeCache.txt
if [[ -f $cache ]] && grep -qE '^KAVREL_SANITIZE:[A-Z]+=.+$' "$cache"; then
  # A sanitizer tree of the tests: its own configuration, never this one's.
  if ! grep -qE '^KAVREL_BUILD_FUZZ:[A-Z]+=ON$' "$cache"; then
    echo "$dir is a sanitizer tree without the fuzz targets; build it with KAVREL_FUZZ=ON" \
      "(scripts/build.sh), or give another folder." >&2
    exit 2
  fi
else
  # Line tables are all a sanitizer report needs; -O1 keeps the build short.
  configure_log=$(mktemp)
  if ! CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
      -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DKAVREL_SANITIZE= \
      -DKAVREL_BUILD_FUZZ=ON -DKAVREL_BUILD_TESTS=OFF -DKAVREL_BUILD_BENCH=OFF -DKAVREL_BUILD_GUI=OFF \
      >"$configure_log" 2>&1; then
    cat "$configure_log"
    rm -f "$configure_log"
    echo "Configuring $dir failed." >&2
    exit 1
  fi
  rm -f "$configure_log"
fi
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
