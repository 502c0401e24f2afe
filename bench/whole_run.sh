#!/usr/bin/env bash
# A whole run of sshsum against the conversion floor of any such run: a
# process that reads Dat/ssh.dat twice, converts every token of both
# readings (fast_float::from_chars) and writes the 666 bytes of a report to
# standard output and to Dat/ssh.rez, one write each (bench/floor_run.cpp).
# Both run in one scratch copy of examples/, alternating, with the scripted
# choice ("ssh.dat" on standard input) and standard output on /dev/null;
# prints the median wall and processor times and their ratios
# (bench/alternate_runs.c). sshsum is a
# Release build in BUILD_DIR. Two floors, one after the other: the first
# replaces its report with O_TRUNC, the second writes a new file beside it
# and renames it into place, as sshsum does.
# Usage: bench/whole_run.sh [BUILD_DIR] [RUNS]   (build-release/, 200)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
runs=${2:-200}

cmake -S "$root" -B "$build" -G Ninja -DSSHSUM_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j2 --target sshsum >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/sshsum-whole-run.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cc=${CC:-cc}
cxx=${CXX:-c++}
"$cxx" -std=c++17 -O2 -o "$scratch/floor_run" "$root/bench/floor_run.cpp"
"$cxx" -std=c++17 -O2 -DREPLACE_BY_RENAME -o "$scratch/floor_run_rename" \
  "$root/bench/floor_run.cpp"
"$cc" -O2 -o "$scratch/alternate_runs" "$root/bench/alternate_runs.c"
mkdir "$scratch/run"
cp -R "$root/examples/." "$scratch/run/"
echo ssh.dat >"$scratch/choice"

# The same work: sshsum's report is 666 bytes, on standard output and in
# Dat/ssh.rez (the chosen file's folder).
cd "$scratch/run"
size=$("$build/sshsum" <"$scratch/choice" | wc -c)
[ "$size" -eq 666 ] || { echo "sshsum wrote $size bytes, not 666" >&2; exit 1; }
echo "floor: report replaced with O_TRUNC"
"$scratch/alternate_runs" "$runs" "$scratch/choice" \
  "$scratch/floor_run" "$build/sshsum"
echo "floor: report written beside and renamed (as sshsum writes it)"
"$scratch/alternate_runs" "$runs" "$scratch/choice" \
  "$scratch/floor_run_rename" "$build/sshsum"
