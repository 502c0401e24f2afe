#!/usr/bin/env bash
# sshsum-mpi at scale: a 3,600 x 1,800 field (6.48 million values) as a
# NetCDF double variable, at P = 1, 2, 4 and 8 processes (mpirun
# --oversubscribe): each method's global sum against MPI_SUM's at the same
# P (the slowest process, from a barrier to the result, the median of 5
# runs of each, the methods in turn), the read time, and the peak memory of
# the largest process against its block. The goal: every reproducible
# method within 3x of MPI_SUM at every P, and each process holding its
# block and no more than a few blocks' worth beside MPI's own memory.
# A benchmark, not a test: the times depend on the machine and its load
# (more processes than processors share them).
# Usage: bench/mpi_scale.sh [BUILD_DIR] [P ...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1 2 4 8)
cmake --build "$build" --target sshsum-mpi >/dev/null
if [ "$(id -u)" -eq 0 ]; then
  export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/sshsum-mpi-scale.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The field: ncgen makes the file (its data the fill value), then the
# values, big-endian binary64 as the classic format keeps them, replace the
# data, which is the last thing in the file: heights of a smooth pattern
# plus noise, around zero so that the sum cancels.
cat >"$work/field.cdl" <<'CDL'
netcdf field {
dimensions:
  lat = 1800 ;
  lon = 3600 ;
variables:
  double ssh(lat, lon) ;
}
CDL
ncgen -k classic -o "$work/field.nc" "$work/field.cdl"
/usr/bin/python3 - "$work/field.nc" <<'PY'
import os
import sys
import numpy as np
path = sys.argv[1]
lat, lon = np.meshgrid(np.linspace(-1.5, 1.5, 1800), np.linspace(0, 6.28, 3600),
                       indexing="ij")
rng = np.random.default_rng(7)
values = 2.0 * np.sin(3 * lon) * np.cos(lat) + rng.normal(0, 0.1, lat.shape)
data = values.astype(">f8").tobytes()
with open(path, "r+b") as f:
    f.seek(os.path.getsize(path) - len(data))
    f.write(data)
PY
for p in "${counts[@]}"; do
  mpirun --oversubscribe -n "$p" "$build/sshsum-mpi" --json --timings \
    "$work/field.nc:ssh" >"$work/$p.json"
done
/usr/bin/python3 - "$work" "${counts[@]}" <<'PY'
import json
import sys
folder, counts = sys.argv[1], sys.argv[2:]
docs = {p: json.load(open(f"{folder}/{p}.json")) for p in counts}
print(f"{docs[counts[0]]['values']:,} values; times in ms (the slowest "
      "process, median of 5); x = against MPI_SUM at the same P")
print("| method | " + " | ".join(f"P = {p}" for p in counts) + " |")
print("|---|" + "---|" * len(counts))
for k, m in enumerate(docs[counts[0]]["methods"]):
    cells = []
    for p in counts:
        rows = docs[p]["methods"]
        t = rows[k]["seconds"]
        plain = rows[0]["seconds"]
        cells.append(f"{t * 1e3:.2f} ({t / plain:.2f}x)")
    print(f"| {m['method']} ({m['reduction']}) | " + " | ".join(cells) + " |")
t = {p: docs[p]["timings"] for p in counts}
print("| read (ms) | " + " | ".join(
    f"{t[p]['read_seconds'] * 1e3:.1f}" for p in counts) + " |")
print("| peak memory, largest process (MiB) | " + " | ".join(
    f"{max(t[p]['peak_bytes']) / 2**20:.1f}" for p in counts) + " |")
print("| of which before the field (MiB) | " + " | ".join(
    f"{max(t[p]['start_bytes']) / 2**20:.1f}" for p in counts) + " |")
print("| largest block (MiB) | " + " | ".join(
    f"{max(t[p]['block_bytes']) / 2**20:.1f}" for p in counts) + " |")
PY
