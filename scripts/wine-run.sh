#!/usr/bin/env bash
# Runs a Windows program under Wine: the emulator of the Windows cross
# builds (CMAKE_CROSSCOMPILING_EMULATOR). Uses $WINEPREFIX when it is set;
# otherwise one prefix per user in the temporary folder. A missing prefix is
# made once (about 15 to 45 s), under a lock, so parallel tests wait for the
# first one instead of making it twice. Wine's own diagnostics are off.
# Usage: scripts/wine-run.sh PROGRAM.exe [ARGUMENT...]
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/sshsum-wine-$(id -u)}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot --init >/dev/null 2>&1 </dev/null || true
      wineserver --wait || true
    fi
  ) 9>"$WINEPREFIX.lock"
fi
# The loader of the program's own width, so that the process is this one
# (a signal sent to it reaches the program): the PE header's machine field.
loader=wine
if [ -f "${1:-}" ]; then
  pe=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$1" | tr -d ' ')
  case $machine in
    8664) [ -x /usr/lib/wine/wine64 ] && loader=/usr/lib/wine/wine64 ;;
    014c) [ -x /usr/lib/wine/wine ] && loader=/usr/lib/wine/wine ;;
  esac
fi
exec "$loader" "$@"
