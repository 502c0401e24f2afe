#!/usr/bin/env bash
# Control-C on the Windows build under Wine, which delivers the console's
# control-C event when the process gets SIGINT: while the program waits for
# the typed name, the event ends the run with report 200 and its traceback
# on standard error, nothing on standard output, no "ssh.rez", and the
# status STATUS_CONTROL_C_EXIT (0xC000013A), of which a POSIX parent sees
# the low byte, 0x3A = 58.
# Usage: control_c_test.sh SSHSUM.EXE
set -euo pipefail
exe=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/sshsum-control-c.XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$scratch"' EXIT
cp -r "$root/tests/e2e/fixtures/same_file/tree" "$scratch/run"
mkfifo "$scratch/typed"
cd "$scratch/run"
# A writer that keeps the name from coming: the run waits in its read.
sleep 60 >"$scratch/typed" &
writer=$!
"$root/scripts/wine-run.sh" "$exe" <"$scratch/typed" >"$scratch/out" 2>"$scratch/err" &
program=$!
sleep 5 # start-up, the handler in force, the read begun
kill -INT "$program"
status=0
wait "$program" || status=$?
kill "$writer" 2>/dev/null || true

fail=0
check() { # what, expected, actual
  if [ "$2" != "$3" ]; then
    printf 'FAIL %s: expected [%s], got [%s]\n' "$1" "$2" "$3"
    fail=1
  fi
}
# The program's lines only: Wine may add its own ("wine: ...").
grep -av -E '^(wine: |[0-9a-f]{4}:(err|fixme|warn|trace):)' "$scratch/err" >"$scratch/program_err" || true
check status 58 "$status"
check "first line" "$(printf 'forrtl: error (200): program aborting due to control-C event\r\r')" \
  "$(head -n1 "$scratch/program_err")"
check header "$(printf '%-19s%-10s%-19s%-12s%-19s\r' Image PC Routine Line Source)" \
  "$(sed -n 2p "$scratch/program_err")"
frames=$(tail -n +3 "$scratch/program_err" | grep -ac -E '^.{17}  [0-9A-F]{8}  Unknown {15}Unknown  Unknown'$'\r''$' || true)
[ "$frames" -ge 1 ] || { echo "FAIL no frame lines"; fail=1; }
check "frame lines only" "$(tail -n +3 "$scratch/program_err" | wc -l)" "$frames"
check stdout "" "$(cat "$scratch/out")"
[ ! -e Dat/ssh.rez ] && [ ! -e ssh.rez ] || { echo "FAIL ssh.rez was created"; fail=1; }
[ $fail -eq 0 ] && echo "control-C: report 200, status 0x3A, nothing else written"
exit $fail
