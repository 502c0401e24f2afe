#!/usr/bin/env bash
# The reader and the decimal conversion against their peers, each pair
# measured in the same run: the benchmarks' repetitions are interleaved in
# random order, so a burst of load on a shared machine hits both sides
# alike. Prints each side's median and the ratio (above 1: faster than the
# peer).
#   reader:            BM_ReadTypicalDataset against
#                      BM_SplitFastFloatTypicalDataset, and
#                      BM_ReadExampleDataset (examples/Dat/ssh.dat) against
#                      BM_SplitFastFloatExampleDataset (MiB/s)
#   text_to_binary64:  BM_text_to_binary64 (53-bit setting) and
#                      BM_text_to_binary64_x87_64 (64-bit setting) against
#                      BM_fast_float, on each token set (M tokens/s)
# BUILD_DIR is a Release build with the benchmarks; it is configured and
# built when it has none.
# Usage: bench/peer_ratios.sh [BUILD_DIR] [REPETITIONS]   (build-bench/, 21)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
repetitions=${2:-21}

if [ ! -x "$build/bench/reader_bench" ] ||
  [ ! -x "$build/bench/text_to_binary64_bench" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DSSHSUM_BENCH=ON -DSSHSUM_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j2 --target reader_bench text_to_binary64_bench \
    >/dev/null
fi

# Median rates, one "name rate" line each, the rate in millions per second
# (MiB/s for bytes).
medians() {
  "$@" --benchmark_repetitions="$repetitions" \
    --benchmark_enable_random_interleaving=true --benchmark_min_time=0.1 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv \
    2>/dev/null |
    awk -F, '$1 ~ /_median"$/ {
      name = $1; gsub(/"/, "", name); sub(/_median$/, "", name)
      rate = $6 != "" ? $6 / 1048576 : $7 / 1e6
      print name, rate
    }'
}

ratio() { # side peer label
  awk -v side="$1" -v peer="$2" -v label="$3" '
    $1 == side { s = $2 } $1 == peer { p = $2 }
    END { printf "%-42s %8.1f %8.1f   %.2f\n", label, s, p, s / p }'
}

printf "%-42s %8s %8s   %s\n" "" "median" "peer" "ratio"
reader=$(medians "$build/bench/reader_bench" \
  --benchmark_filter='(Typical|Example)Dataset')
ratio BM_ReadTypicalDataset BM_SplitFastFloatTypicalDataset \
  "reader, typical dataset (MiB/s)" <<<"$reader"
ratio BM_ReadExampleDataset BM_SplitFastFloatExampleDataset \
  "reader, example dataset (MiB/s)" <<<"$reader"
conversion=$(medians "$build/bench/text_to_binary64_bench" \
  --benchmark_filter='BM_(text_to_binary64(_x87_64)?|fast_float)/')
names=("dataset-like" "17 digits" "long path")
for set in 0 1 2; do
  for setting in "" _x87_64; do
    bits=$([ -z "$setting" ] && echo 53 || echo 64)
    ratio "BM_text_to_binary64$setting/set:$set" "BM_fast_float/set:$set" \
      "text_to_binary64, ${names[$set]}, $bits-bit" <<<"$conversion"
  done
done
