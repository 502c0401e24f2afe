#!/usr/bin/env bash
# Runs two builds of sshsum on the same generated datasets and compares,
# byte for byte, what each printed on standard output, the ssh.rez it left
# and its exit status; then the same with --explain --plot and with --json
# (the explanation's line ends and the processor classification, which
# may differ between the builds' machines, left out of the comparison). REFERENCE and OTHER are commands (a program, or an
# emulator followed by the program); each run chooses ssh.dat through
# standard input in a scratch copy of the dataset's folder.
# Usage: compare_targets.sh REFERENCE OTHER [COUNT]
#   e.g. compare_targets.sh build/sshsum \
#          "qemu-aarch64 -L /usr/aarch64-linux-gnu build-aarch64/sshsum" 30
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
reference=$1
other=$2
count=${3:-30}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/sshsum-cross.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
python3 "$here/make_datasets.py" "$scratch/data" "$count" \
  "$root/tests/data/double_rounding.tsv"

run() { # run COMMAND FOLDER OUT [OPTION...]
  local status=0 command=$1 folder=$2 out=$3
  shift 3
  rm -rf "$out" && cp -R "$folder" "$out"
  (cd "$out" && echo ssh.dat | $command "$@" >stdout 2>stderr) || status=$?
  echo "$status" >"$out/status"
  if [ $# -gt 0 ]; then
    tr -d '\r' <"$out/stdout" |
      sed -e 's/^  processor classification: [0-9]*$/  processor classification: N/' \
        -e 's/"processor_level": [0-9]*/"processor_level": N/' >"$out/explained"
  fi
}

# Denormals-are-zero depends on the processor's classification: when one
# build has it and the other not, their sums of subnormal values differ by
# design. A probe finds out: 1.0E-307 + 1.0E-310 (in the same partial sum)
# gives a different sum_row
# with and without it.
probe_daz() { # probe_daz COMMAND -> prints "on" or "off"
  local dir=$scratch/probe
  rm -rf "$dir" && mkdir -p "$dir/Dat"
  { echo "1.0E-307 3*0 1.0E-310 115*0"; for _ in $(seq 63); do echo "120*0"; done; } \
    >"$dir/Dat/ssh.dat"
  (cd "$dir" && echo ssh.dat | $1 2>/dev/null | sed -n 6p) |
    grep -q '9.999999999999999E-308' && echo on || echo off
}
daz_reference=$(probe_daz "$reference")
daz_other=$(probe_daz "$other")
skip=""
if [ "$daz_reference" != "$daz_other" ]; then
  skip="subnormal"
  echo "compare_targets: denormals-are-zero is $daz_reference for the reference and $daz_other for the other build: datasets of subnormal values are left out"
fi

failures=0
compared=0
for data in "$scratch"/data/*; do
  name=$(basename "$data")
  if [ -n "$skip" ] && [[ $name == *-$skip ]]; then
    continue
  fi
  compared=$((compared + 1))
  run "$reference" "$data" "$scratch/a"
  run "$other" "$data" "$scratch/b"
  for file in stdout status Dat/ssh.rez; do
    [ -e "$scratch/a/$file" ] || [ -e "$scratch/b/$file" ] || continue
    if ! cmp -s "$scratch/a/$file" "$scratch/b/$file"; then
      echo "compare_targets: $name: $file differs" >&2
      failures=$((failures + 1))
    fi
  done
  if [ "$(cat "$scratch/a/status")" != 0 ]; then
    echo "compare_targets: $name: the reference ended with status $(cat "$scratch/a/status")" >&2
    failures=$((failures + 1))
  fi
  for options in "--explain --plot plot.svg" "--json"; do
    # shellcheck disable=SC2086 # the options are words
    run "$reference" "$data" "$scratch/a" $options
    # shellcheck disable=SC2086
    run "$other" "$data" "$scratch/b" $options
    for file in explained status plot.svg; do
      [ -e "$scratch/a/$file" ] || [ -e "$scratch/b/$file" ] || continue
      if ! cmp -s "$scratch/a/$file" "$scratch/b/$file"; then
        echo "compare_targets: $name: $options: $file differs" >&2
        failures=$((failures + 1))
      fi
    done
  done
done
echo "compare_targets: $compared datasets compared, $failures differences"
[ "$failures" -eq 0 ]
