#!/usr/bin/env bash
# Builds the benchmarks of bench/ in a Release folder, runs them and prints,
# for each pair, the engine's figure, the raw figure (the stand-in library
# driven directly, or the bare mechanism) and how many times slower the
# engine is (raw items per second / engine items per second).
#   scripts/bench.sh [build-dir]
# Figures are medians of 3 repetitions; docs/performance.md explains them.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-bench}

# label | engine program:benchmark | raw program:benchmark
pairs=(
  "100,000-row table round trip (rows/s)|function_roundtrip_bench:BM_ExecFunction|function_roundtrip_bench:BM_RawLibraryCalls"
  "Table reader, 100,000 x 150 (rows/s)|table_reader_bench:BM_TableReader|table_reader_bench:BM_RawStandInCalls"
  "Packed value read (conversions/s)|value_adapter_bench:BM_Read/4|value_conversion_raw_bench:BM_RawBcdToChar"
  "Packed value write (conversions/s)|value_adapter_bench:BM_Write/4|value_conversion_raw_bench:BM_RawCharToBcd"
  "Trace enqueue, 1 thread (messages/s)|trace_bench:BM_TraceEnqueue/real_time/threads:1|trace_bench:BM_RawEnqueue/real_time/threads:1"
  "Trace enqueue, 8 threads (messages/s)|trace_bench:BM_TraceEnqueue/real_time/threads:8|trace_bench:BM_RawEnqueue/real_time/threads:8"
)

# label | program:benchmark, reported alone (no raw counterpart)
singles=(
  "Field read, CHAR AsString (reads/s)|field_read_bench:BM_ReadChar"
  "Field read, DATE AsDate (reads/s)|field_read_bench:BM_ReadDate"
  "Field read, TIME AsTime (reads/s)|field_read_bench:BM_ReadTime"
  "Field read, INT AsInteger (reads/s)|field_read_bench:BM_ReadInt"
  "Field read, FLOAT AsDouble (reads/s)|field_read_bench:BM_ReadFloat"
  "Field read, packed AsBCD (reads/s)|field_read_bench:BM_ReadPackedAsBCD"
  "Field write, packed SetAsBCD (writes/s)|field_read_bench:BM_WritePackedAsBCD"
)

# label | program:benchmark whose latency percentiles are printed
latencies=(
  "Trace enqueue, 1 thread|trace_bench:BM_TraceEnqueue/real_time/threads:1"
  "Trace enqueue, 8 threads|trace_bench:BM_TraceEnqueue/real_time/threads:8"
  "Bare locked queue, 1 thread|trace_bench:BM_RawEnqueue/real_time/threads:1"
  "Bare locked queue, 8 threads|trace_bench:BM_RawEnqueue/real_time/threads:8"
  "Trace enqueue paced, 8 threads|trace_bench:BM_TraceEnqueuePaced/real_time/threads:8"
  "Bare locked queue paced, 8 threads|trace_bench:BM_RawEnqueuePaced/real_time/threads:8"
)

programs=()
for src in bench/*_bench.cpp; do
  programs+=("$(basename "$src" .cpp)")
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# KAVREL_WERROR=ON (CI) makes warnings errors here too.
if ! cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVREL_SANITIZE= \
    -DKAVREL_WERROR="${KAVREL_WERROR:-OFF}" \
    -DKAVREL_BUILD_BENCH=ON -DKAVREL_BUILD_TESTS=OFF -DKAVREL_BUILD_GUI=OFF >"$out/configure.log" 2>&1; then
  cat "$out/configure.log"
  echo "Configuring $dir failed." >&2
  exit 1
fi
cmake --build "$dir" --target "${programs[@]}"
for p in "${programs[@]}"; do
  echo "=== $p ==="
  "$dir/bench/$p" --benchmark_min_time=2 --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    --benchmark_out="$out/$p.csv" --benchmark_out_format=csv
done

# Median of one column (default items_per_second) of one benchmark, from
# its program's CSV file.
figure() {
  local program=${1%%:*} name=${1#*:} column=${2:-items_per_second}
  [[ -f $out/$program.csv ]] || return 0
  awk -F, -v want="\"${name}_median\"" -v column="$column" '
    /^name,/ { for (i = 1; i <= NF; i++) if ($i == column || $i == "\"" column "\"") col = i; next }
    $1 == want && col { print $col; exit }' "$out/$program.csv"
}

echo
echo "Machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
printf '| %-40s | %15s | %15s | %14s |\n' "measure" "engine" "raw" "engine slower"
printf '|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..42})" "$(printf -- '-%.0s' {1..17})" \
  "$(printf -- '-%.0s' {1..17})" "$(printf -- '-%.0s' {1..16})"
for pair in "${pairs[@]}"; do
  IFS='|' read -r label engine raw <<<"$pair"
  e=$(figure "$engine")
  r=$(figure "$raw")
  if [[ -z $e || -z $r ]]; then
    printf '| %-40s | %15s | %15s | %14s |\n' "$label" "${e:-missing}" "${r:-missing}" "-"
    continue
  fi
  awk -v l="$label" -v e="$e" -v r="$r" \
    'BEGIN { printf "| %-40s | %15.0f | %15.0f | %13.2fx |\n", l, e, r, r / e }'
done

echo
printf '| %-40s | %15s |\n' "measure" "engine"
printf '|%s|%s|\n' "$(printf -- '-%.0s' {1..42})" "$(printf -- '-%.0s' {1..17})"
for single in "${singles[@]}"; do
  IFS='|' read -r label bench <<<"$single"
  e=$(figure "$bench")
  awk -v l="$label" -v e="${e:-0}" 'BEGIN { printf "| %-40s | %15.0f |\n", l, e }'
done

echo
printf '| %-40s | %9s | %9s | %9s |\n' "single enqueue latency (ns)" "p50" "p99" "p99.9"
printf '|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..42})" "$(printf -- '-%.0s' {1..11})" \
  "$(printf -- '-%.0s' {1..11})" "$(printf -- '-%.0s' {1..11})"
for latency in "${latencies[@]}"; do
  IFS='|' read -r label bench <<<"$latency"
  awk -v l="$label" -v a="$(figure "$bench" p50_ns)" -v b="$(figure "$bench" p99_ns)" \
    -v c="$(figure "$bench" p999_ns)" 'BEGIN { printf "| %-40s | %9.0f | %9.0f | %9.0f |\n", l, a, b, c }'
done
