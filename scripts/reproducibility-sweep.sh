#!/usr/bin/env bash
# Runs sshsum-mpi on one field at each process count given and says, per
# summation method, whether every run gave the same bits, how many
# distinct results there were, and the least and the greatest error over
# the runs, in ulps of the correctly rounded sum.
# Usage: scripts/reproducibility-sweep.sh FIELD P1 P2 ...
#   FIELD   FILE.nc:VARIABLE, or "FILE --grid ROWSxCOLS" as one argument
#   P1 ...  process counts (mpirun --oversubscribe -n P)
# The program: $SSHSUM_MPI, else build/sshsum-mpi, else sshsum-mpi on the
# PATH. As root, Open MPI is told that it may run as root.
set -euo pipefail
if [ $# -lt 2 ]; then
  sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
program=${SSHSUM_MPI:-}
if [ -z "$program" ]; then
  if [ -x "$root/build/sshsum-mpi" ]; then
    program=$root/build/sshsum-mpi
  else
    program=$(command -v sshsum-mpi || true)
  fi
fi
[ -n "$program" ] || { echo "reproducibility-sweep: no sshsum-mpi (build it first)" >&2; exit 2; }
if [ "$(id -u)" -eq 0 ]; then
  export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
fi
field=$1
shift
if [[ $field == *" --grid "* ]]; then
  field_args=("${field% --grid *}" --grid "${field##* --grid }")
else
  field_args=("$field")
fi
python=/usr/bin/python3
[ -x "$python" ] || python=python3
runs=$(mktemp -d "${TMPDIR:-/tmp}/sshsum-sweep.XXXXXX")
trap 'rm -rf "$runs"' EXIT
for p in "$@"; do
  if ! mpirun --oversubscribe -n "$p" "$program" --json "${field_args[@]}" \
      >"$runs/$p.json"; then
    echo "reproducibility-sweep: the run at P = $p failed" >&2
    exit 1
  fi
done
"$python" - "$field" "$runs" "$@" <<'PY'
import json
import sys

field, folder, counts = sys.argv[1], sys.argv[2], sys.argv[3:]
docs = [json.load(open(f"{folder}/{p}.json")) for p in counts]
print(f"{field}: {docs[0]['rows']} x {docs[0]['columns']}, "
      f"{docs[0]['values']} values summed, at P = {' '.join(counts)}")
print("method         same bits  distinct  least error  greatest error"
      "  (ulps of the correctly rounded sum)")
for k, first in enumerate(docs[0]["methods"]):
    rows = [d["methods"][k] for d in docs]
    results = [r["hex"] for r in rows]
    errors = [r["error_ulps"] for r in rows]
    distinct = len(set(results))
    same = "yes" if distinct == 1 and None not in results else "no"
    shown = [e for e in errors if e is not None]
    least = str(min(shown)) if len(shown) == len(errors) else "none"
    most = str(max(shown)) if len(shown) == len(errors) else "none"
    print(f"{first['method']:<15}{same:<11}{distinct:>8}{least:>13}"
          f"{most:>16}")
PY
