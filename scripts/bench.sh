#!/usr/bin/env bash
# Builds the benchmarks of bench/ and bench/qt/ in a Release folder, runs
# every benchmark that docs/performance.md reports, each in a process of its
# own, and prints the document's tables: for each pair the engine's figure,
# the raw figure (the stand-in library driven directly, or the bare
# mechanism), how many times slower the engine is (raw items per second /
# engine items per second) and the goal; then the figures without a raw
# counterpart.
#   scripts/bench.sh [-j jobs] [build-dir]
# jobs limits the build (default: CMAKE_BUILD_PARALLEL_LEVEL, else 2).
# Every benchmark runs in 3 rounds, one process per round, the two sides of
# a pair one right after the other: a figure is the median of its rounds, a
# ratio the median of the rounds' ratios, so that both sides of a ratio are
# measured while the machine is in the same state. docs/performance.md
# explains them.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-2}
while getopts j: option; do
  case $option in
    j) jobs=$OPTARG ;;
    *) echo "usage: $0 [-j jobs] [build-dir]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
dir=${1:-build-bench}

# label | engine program:benchmark | raw program:benchmark | column | goal
# (the highest ratio allowed; empty: none). The column defaults to
# items_per_second; for a time column the ratio is engine time / raw time.
pairs=(
  "100,000-row table round trip (rows/s)|function_roundtrip_bench:BM_ExecFunction|function_roundtrip_bench:BM_RawLibraryCalls||"
  "Table reader, 100,000 x 150 (rows/s)|table_reader_bench:BM_TableReader|table_reader_bench:BM_RawStandInCalls||"
  "Table reader, field reads (ns/field)|table_reader_bench:BM_TableReader|table_reader_bench:BM_RawStandInCalls|read_ns_per_field|2"
  "Table reader, the call (ns/field)|table_reader_bench:BM_TableReader|table_reader_bench:BM_RawStandInCalls|call_ns_per_field|"
  "Packed value read (conversions/s)|value_adapter_bench:BM_Read/4|value_conversion_raw_bench:BM_RawBcdToChar||3"
  "Packed value write (conversions/s)|value_adapter_bench:BM_Write/4|value_conversion_raw_bench:BM_RawCharToBcd||3"
  "Dataset row, 1,000,000 rows (rows/s)|dataset_model_bench:BM_DataSetRow/1000000|dataset_model_bench:BM_EngineRow/1000000||1.5"
  "Trace enqueue, 1 thread (messages/s)|trace_bench:BM_TraceEnqueue/real_time/threads:1|trace_bench:BM_RawEnqueue/real_time/threads:1||"
  "Trace enqueue, 8 threads (messages/s)|trace_bench:BM_TraceEnqueue/real_time/threads:8|trace_bench:BM_RawEnqueue/real_time/threads:8||"
)

# label | program:benchmark | column (default items_per_second) | lowest
# figure allowed (empty: none)
singles=(
  "Field read, CHAR AsString (reads/s)|field_read_bench:BM_ReadChar||20000000"
  "Field read, DATE AsDate (reads/s)|field_read_bench:BM_ReadDate||20000000"
  "Field read, TIME AsTime (reads/s)|field_read_bench:BM_ReadTime||20000000"
  "Field read, INT AsInteger (reads/s)|field_read_bench:BM_ReadInt||20000000"
  "Field read, FLOAT AsDouble (reads/s)|field_read_bench:BM_ReadFloat||20000000"
  "Field write and text, FLOAT of 17 digits (values/s)|field_read_bench:BM_ReadFloatAsString/1||"
  "Field read, packed AsBCD (reads/s)|field_read_bench:BM_ReadPackedAsBCD||"
  "Field write, packed SetAsBCD (writes/s)|field_read_bench:BM_WritePackedAsBCD||"
  "Table reader, rows held / row data|table_reader_bench:BM_TableReader|held_per_row_data|"
  "Dataset open and close, 1,000 rows (ns)|dataset_model_bench:BM_Open/1000|cpu_time|"
  "Dataset open and close, 1,000,000 rows (ns)|dataset_model_bench:BM_Open/1000000|cpu_time|"
  "Dataset First and Last, 1,000 rows (ns)|dataset_model_bench:BM_ScrollToEnd/1000|cpu_time|"
  "Dataset First and Last, 1,000,000 rows (ns)|dataset_model_bench:BM_ScrollToEnd/1000000|cpu_time|"
  "Model screen 40 x 4, 1,000 rows (ns)|dataset_model_bench:BM_ModelScreen/1000|cpu_time|"
  "Model screen 40 x 4, 1,000,000 rows (ns)|dataset_model_bench:BM_ModelScreen/1000000|cpu_time|"
  "Trace, 8 threads flat out: peak MB held|trace_bench:BM_TraceResident/real_time/threads:8|peak_resident_MB|"
  "Trace, 8 threads flat out: bound MB|trace_bench:BM_TraceResident/real_time/threads:8|bound_MB|"
  "Function list, 50 modules (ms)|explorer_function_list_bench:BM_OpenFunctionList/0|cpu_time|"
  "Function list, 450 modules (ms)|explorer_function_list_bench:BM_OpenFunctionList/1|cpu_time|"
  "Function list, 3,000 modules (ms)|explorer_function_list_bench:BM_OpenFunctionList/2|cpu_time|"
  "Tree items for 3,000 modules (ms)|explorer_function_list_bench:BM_FillTreeItems|cpu_time|"
  "Function page, 29 parameters (ms)|explorer_function_list_bench:BM_LoadFunctionPage|cpu_time|"
  "Alias file open, 1,024 aliases (ms)|alias_storage_bench:BM_AliasFileOpen/1024|cpu_time|"
  "Alias file open, 65,536 aliases (ms)|alias_storage_bench:BM_AliasFileOpen/65536|cpu_time|"
)

# label | program:benchmark whose latency percentiles are printed | p99
# goal in ns (empty: none)
latencies=(
  "Trace enqueue, 1 thread|trace_bench:BM_TraceEnqueue/real_time/threads:1|"
  "Trace enqueue, 8 threads|trace_bench:BM_TraceEnqueue/real_time/threads:8|"
  "Bare locked queue, 1 thread|trace_bench:BM_RawEnqueue/real_time/threads:1|"
  "Bare locked queue, 8 threads|trace_bench:BM_RawEnqueue/real_time/threads:8|"
  "Trace enqueue paced, 8 threads|trace_bench:BM_TraceEnqueuePaced/real_time/threads:8|5000"
  "Bare locked queue paced, 8 threads|trace_bench:BM_RawEnqueuePaced/real_time/threads:8|"
)

# Every program:benchmark named above, once, in order.
benches=()
add_bench() {
  local b
  for b in "${benches[@]}"; do [[ $b == "$1" ]] && return 0; done
  benches+=("$1")
}
for pair in "${pairs[@]}"; do
  IFS='|' read -r _ engine raw _ _ <<<"$pair"
  add_bench "$engine"
  add_bench "$raw"
done
for single in "${singles[@]}"; do
  IFS='|' read -r _ bench _ _ <<<"$single"
  add_bench "$bench"
done
for latency in "${latencies[@]}"; do
  IFS='|' read -r _ bench _ <<<"$latency"
  add_bench "$bench"
done
programs=()
for b in "${benches[@]}"; do
  p=${b%%:*}
  [[ " ${programs[*]} " == *" $p "* ]] || programs+=("$p")
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# KAVREL_WERROR=ON (CI) makes warnings errors here too. The Qt layers are
# built for the dataset and explorer benchmarks; the tests are not.
if ! cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVREL_SANITIZE= \
    -DKAVREL_WERROR="${KAVREL_WERROR:-OFF}" \
    -DKAVREL_BUILD_BENCH=ON -DKAVREL_BUILD_TESTS=OFF -DKAVREL_BUILD_GUI=ON >"$out/configure.log" 2>&1; then
  cat "$out/configure.log"
  echo "Configuring $dir failed." >&2
  exit 1
fi
cmake --build "$dir" -j "$jobs" --target "${programs[@]}" rfc32u

rounds=3
echo "Started $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) CPUs usable, load average $(cut -d' ' -f1-3 /proc/loadavg)"
# One process per benchmark and round: nothing one leaves behind (a
# tracer's backlog, the heap of a large read) is measured by the next.
# A benchmark that fails is named at the end; the others still run.
failed=()
for round in $(seq 1 "$rounds"); do
  for b in "${benches[@]}"; do
    program=${b%%:*} name=${b#*:}
    echo "=== round $round: $program $name ==="
    "$dir/bench/$program" --benchmark_filter="^${name}\$" --benchmark_min_time=2 \
      --benchmark_out="$out/${b//[:\/]/_}.$round.csv" --benchmark_out_format=csv || failed+=("$b (round $round)")
  done
done
echo "Ended $(date -u '+%Y-%m-%d %H:%M UTC'), load average $(cut -d' ' -f1-3 /proc/loadavg)"

# One column (default items_per_second) of one benchmark, a line per round
# (empty where the round has no figure), from the CSV file of each round's
# process.
values() {
  local name=${1#*:} column=${2:-items_per_second} round file
  for round in $(seq 1 "$rounds"); do
    file=$out/${1//[:\/]/_}.$round.csv
    [[ -f $file ]] || { echo; continue; }
    awk -F, -v want="\"${name}\"" -v column="$column" '
      /^name,/ { for (i = 1; i <= NF; i++) if ($i == column || $i == "\"" column "\"") col = i; next }
      $1 == want && col && $col != "" { v = $col; exit }
      END { print v }' "$file"
  done
}
# The median of the numbers on standard input, empty lines left out
# (nothing for none).
median() {
  sort -g | awk 'NF { v[++n] = $1 } END { if (n) print n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2 }'
}
figure() { values "$@" | median; }

# awk: a rate as 371k or 7.18M, another figure as 63,240 or 43.9.
awk_format='
  function grouped(x,   s, r) {
    s = sprintf("%.0f", x); r = ""
    while (length(s) > 3) { r = "," substr(s, length(s) - 2) r; s = substr(s, 1, length(s) - 3) }
    return s r
  }
  function shown(x, rate) {
    if (rate && x >= 1e6) return sprintf("%.3gM", x / 1e6)
    if (rate && x >= 1e3) return sprintf("%.3gk", x / 1e3)
    return x >= 100 || x <= -100 ? grouped(x) : sprintf("%.3g", x)
  }'

echo
echo "Machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo
echo "| measure | engine | raw | engine slower | goal |"
echo "|---|---|---|---|---|"
for pair in "${pairs[@]}"; do
  IFS='|' read -r label engine raw column goal <<<"$pair"
  e=$(figure "$engine" "$column")
  r=$(figure "$raw" "$column")
  if [[ -z $e || -z $r ]]; then
    echo "| $label | ${e:-missing} | ${r:-missing} | - | ${goal:+at most ${goal}x} |"
    continue
  fi
  # Each round's ratio of the two processes run one after the other.
  ratio=$(paste <(values "$engine" "$column") <(values "$raw" "$column") |
    awk -F '\t' -v c="$column" '$1 > 0 && $2 > 0 {
      print c == "" || c ~ /per_second$/ ? $2 / $1 : $1 / $2 }' | median)
  awk -v l="$label" -v e="$e" -v r="$r" -v q="${ratio:-0}" -v c="$column" -v g="$goal" "$awk_format"'
  BEGIN {
    rate = c == "" || c ~ /per_second$/
    verdict = g == "" ? "" : sprintf("at most %sx: %s", g, q <= g + 0 ? "met" : "NOT met")
    printf "| %s | %s | %s | %.2fx | %s |\n", l, shown(e, rate), shown(r, rate), q, verdict }'
done

echo
echo "| measure | figure | goal |"
echo "|---|---|---|"
for single in "${singles[@]}"; do
  IFS='|' read -r label bench column least <<<"$single"
  e=$(figure "$bench" "$column")
  awk -v l="$label" -v e="${e:-}" -v c="$column" -v g="$least" "$awk_format"'
  BEGIN {
    rate = c == "" || c ~ /per_second$/
    verdict = g == "" || e == "" ? "" : sprintf("at least %s: %s", shown(g, rate), e + 0 >= g + 0 ? "met" : "NOT met")
    if (e == "") printf "| %s | missing | |\n", l
    else printf "| %s | %s | %s |\n", l, shown(e, rate), verdict }'
done

echo
echo "| single enqueue latency (ns) | p50 | p99 | p99.9 | goal |"
echo "|---|---|---|---|---|"
for latency in "${latencies[@]}"; do
  IFS='|' read -r label bench goal <<<"$latency"
  # The goal holds for a round when its p99 is below it; it is met when it
  # holds in every round.
  read -r below count < <(values "$bench" p99_ns |
    awk -v g="$goal" 'NF { m++; if (g != "" && $1 + 0 < g + 0) n++ } END { print n + 0, m + 0 }')
  awk -v l="$label" -v a="$(figure "$bench" p50_ns)" -v b="$(figure "$bench" p99_ns)" \
    -v c="$(figure "$bench" p999_ns)" -v g="$goal" -v n="$below" -v m="$count" "$awk_format"'
  BEGIN {
    verdict = g == "" ? "" : sprintf("p99 below %s: %s (%d of %d rounds)", grouped(g), n == m && m > 0 ? "met" : "NOT met", n, m)
    printf "| %s | %s | %s | %s | %s |\n", l, grouped(a), grouped(b), grouped(c), verdict }'
done

if ((${#failed[@]} > 0)); then
  echo
  echo "Failed: ${failed[*]}" >&2
  exit 1
fi
