#!/usr/bin/env bash
# The Windows build's real file-open dialog under Wine on a virtual display
# (Xvfb), driven by xdotool. Standard input is a terminal (script(1) gives
# the program a pseudo-terminal, which Wine makes its console), so the
# program shows the dialog instead of reading the name.
#   1. The window titled 'Selecteaza Fisierul de date ("ssh.dat")' appears
#      (a screenshot of the screen goes to file_dialog.png in the current
#      folder); typing "ssh" and Enter chooses Dat\ssh.dat (the dialog
#      opens in Dat, the default extension is added) and the run writes the
#      whole report: standard output and Dat\ssh.rez byte for byte.
#   2. Escape cancels: error 29 with the empty name, no "ssh.rez".
#   3. From the root of a drive (Wine's drive Q: made the scratch folder)
#      the initial folder is "Q:\\Dat\" with two backslashes; the dialog
#      still opens in Dat and "ssh" chooses Q:\Dat\ssh.dat.
# The test runs alone (RUN_SERIAL): the Wine prefix's processes, among them
# the desktop process that holds the display, are ended before and after
# it, so that the dialog's display is the only one they know.
# Usage: file_dialog_test.sh SSHSUM.EXE   (exit 77: no Xvfb or xdotool)
set -euo pipefail
exe=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
shot=$PWD/file_dialog.png
for tool in Xvfb xdotool import script; do
  command -v "$tool" >/dev/null || { echo "no $tool: not tested"; exit 77; }
done
fixture=$root/tests/e2e/fixtures/same_file
scratch=$(mktemp -d "${TMPDIR:-/tmp}/sshsum-dialog.XXXXXX")
xvfb=
export WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/sshsum-wine-$(id -u)}
stop_wine() { wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true; }
stop_wine
cleanup() {
  stop_wine
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -f "${drive_link:-}"
  rm -rf "$scratch"
}
trap cleanup EXIT

. "$root/tests/support/xvfb_display.sh"

fail=0
check() { # what, expected, actual
  if [ "$2" != "$3" ]; then
    printf 'FAIL %s: expected [%s], got [%s]\n' "$1" "$2" "$3"
    fail=1
  fi
}
program_lines() {
  grep -av -E '^(wine: |[0-9a-f]{4}:(err|fixme|warn|trace):)' "$1" || true
}

# Starts the program in folder $1 (a Windows path when $2 is "windows")
# on a pseudo-terminal; standard output and error go to files.
start_program() {
  local folder=$1
  rm -f "$scratch/status"
  if [ "${2:-}" = windows ]; then
    # cmd changes to the drive first; the program inherits its console.
    script -qec "'$root/scripts/wine-run.sh' cmd /c \"cd /d $folder && $(winepath_of "$exe")\" >'$scratch/out' 2>'$scratch/err'; echo \$? >'$scratch/status'" /dev/null </dev/null >/dev/null 2>&1 &
  else
    (cd "$folder" && script -qec "'$root/scripts/wine-run.sh' '$exe' >'$scratch/out' 2>'$scratch/err'; echo \$? >'$scratch/status'" /dev/null </dev/null >/dev/null 2>&1) &
  fi
}
winepath_of() { printf 'Z:%s' "$1" | tr / '\\'; }

# The dialog's window, once it is shown (at most 120 s: a first start of
# Wine's display driver is slow).
dialog_window() {
  local window=
  for _ in $(seq 600); do
    window=$(xdotool search --name '^Selecteaza Fisierul de date \("ssh\.dat"\)$' 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    sleep 0.2
  done
  echo "$window"
}
wait_status() {
  for _ in $(seq 600); do [ -s "$scratch/status" ] && return 0; sleep 0.2; done
  echo "FAIL the program did not end"; fail=1
}
type_into() { # window, keys...
  local window=$1; shift
  sleep 1 # the dialog fills its list before it takes keys
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  "$@"
}

# 1. The title, then "ssh" and Enter.
cp -r "$fixture/tree" "$scratch/run"
start_program "$scratch/run"
window=$(dialog_window)
if [ -z "$window" ]; then
  echo "FAIL no dialog window"; exit 1
fi
check title 'Selecteaza Fisierul de date ("ssh.dat")' "$(xdotool getwindowname "$window")"
sleep 2 # drawn in full
import -window root "$shot"
type_into "$window" xdotool type --delay 60 ssh
xdotool key Return
wait_status
check "status after ssh" 0 "$(cat "$scratch/status")"
cmp -s "$scratch/out" "$fixture/expected_stdout" || { echo "FAIL standard output"; fail=1; }
cmp -s "$scratch/run/Dat/ssh.rez" "$fixture/expected_rez" || { echo "FAIL Dat/ssh.rez"; fail=1; }
check "standard error" "" "$(program_lines "$scratch/err")"

# 2. Escape.
rm -rf "$scratch/run"
cp -r "$fixture/tree" "$scratch/run"
start_program "$scratch/run"
window=$(dialog_window)
[ -n "$window" ] || { echo "FAIL no dialog window"; exit 1; }
type_into "$window" xdotool key Escape
wait_status
check "status after Escape" 29 "$(cat "$scratch/status")"
check "error line after Escape" "$(printf 'forrtl: severe (29): file not found, unit 2, file \r\r')" \
  "$(program_lines "$scratch/err" | head -n1)"
[ ! -e "$scratch/run/Dat/ssh.rez" ] && [ ! -e "$scratch/run/ssh.rez" ] ||
  { echo "FAIL ssh.rez after Escape"; fail=1; }

# 3. The root of a drive.
rm -rf "$scratch/run"
cp -r "$fixture/tree" "$scratch/run"
prefix=$WINEPREFIX
drive_link=
for letter in q r s t u v w; do
  if [ ! -e "$prefix/dosdevices/$letter:" ]; then
    drive_link=$prefix/dosdevices/$letter:
    ln -s "$scratch/run" "$drive_link"
    break
  fi
done
if [ -n "$drive_link" ]; then
  drive=$(basename "$drive_link" | tr a-z A-Z)
  start_program "$drive\\" windows
  window=$(dialog_window)
  [ -n "$window" ] || { echo "FAIL no dialog window at a drive's root"; exit 1; }
  type_into "$window" xdotool type --delay 60 ssh
  xdotool key Return
  wait_status
  check "status at a drive's root" 0 "$(cat "$scratch/status")"
  cmp -s "$scratch/run/Dat/ssh.rez" "$fixture/expected_rez" ||
    { echo "FAIL Dat/ssh.rez at a drive's root"; fail=1; }
fi

[ $fail -eq 0 ] && echo "file dialog: title, ssh + Enter, Escape, drive root as expected"
exit $fail
