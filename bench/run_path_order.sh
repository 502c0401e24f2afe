#!/usr/bin/env bash
# Writes cmake/run_path_functions.txt: the functions of the program (the
# C++ runtime's included) that a typical run executes, one symbol per line.
# The build places them together (CMakeLists.txt), so that a run touches as
# few pages of code as they fill. The run: examples/ in a scratch copy, the
# scripted choice "ssh.dat", under callgrind, on a build without the
# ordering (any order of the functions gives the same list).
# Needs valgrind. Run it again after a change to what a run executes; a
# name that is no longer in the program is passed over by the linker, and a
# function missing from the list is only placed after the others.
# Usage: bench/run_path_order.sh [BUILD_DIR]   (build-order/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-order}
command -v valgrind >/dev/null || {
  echo "run_path_order.sh: needs valgrind" >&2
  exit 1
}

cmake -S "$root" -B "$build" -G Ninja -DSSHSUM_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=Release -DSSHSUM_RUN_PATH_ORDER=OFF >/dev/null
cmake --build "$build" -j2 --target sshsum >/dev/null

scratch=$(mktemp -d "${TMPDIR:-/tmp}/sshsum-order.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cp -R "$root/examples/." "$scratch/"
(cd "$scratch" && echo ssh.dat | valgrind --tool=callgrind --demangle=no \
  --callgrind-out-file="$scratch/callgrind.out" "$build/sshsum" \
  >/dev/null 2>"$scratch/valgrind.log")

# The functions with any cost that belong to the program itself, sorted so
# that the list changes only where the run does.
{
  echo "# Functions a typical run executes, placed together by the linker."
  echo "# Written by bench/run_path_order.sh; do not edit by hand."
  callgrind_annotate --threshold=100 "$scratch/callgrind.out" |
    awk -v program="$build/sshsum" '
      index($0, "[" program "]") > 0 {
        name = $0
        sub(/^ *[0-9,]+ +\([^)]*\) +[^:]*:/, "", name)
        sub(/ +\[.*$/, "", name)
        if (name ~ /^[A-Za-z_][^ ]*$/) # a symbol, not an address
          print name
      }' | LC_ALL=C sort -u
} >"$root/cmake/run_path_functions.txt"
echo "$(grep -vc '^#' "$root/cmake/run_path_functions.txt") functions" \
  "written to cmake/run_path_functions.txt"
