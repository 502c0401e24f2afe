#!/usr/bin/env bash
# Runs a Windows program under Wine: the emulator of the Windows cross
# builds (CMAKE_CROSSCOMPILING_EMULATOR). Uses $WINEPREFIX when it is set;
# otherwise one prefix per user in the temporary folder. A missing prefix is
# made once (about 15 to 45 s), under a lock, so parallel tests wait for the
# first one instead of making it twice. Wine's own diagnostics are off.
# Usage: scripts/wine-run.sh PROGRAM.exe [ARGUMENT...]
#        scripts/wine-run.sh --runs-32bit   (status 0 when this machine can
#                                            run 32-bit Windows programs)
set -euo pipefail
# Wine's 32-bit loader is a 32-bit Linux program: a kernel or a virtual
# machine without a 32-bit mode cannot start it ("Exec format error"), and
# then only 64-bit Windows programs run here.
runs_32bit() {
  [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version >/dev/null 2>&1
}
if [ "${1:-}" = "--runs-32bit" ]; then
  runs_32bit
  exit
fi
can_run_32bit=true
runs_32bit || can_run_32bit=false
# The loader for Wine's own programs (the prefix's set-up, --version): the
# usual one, or the 64-bit one where 32-bit programs cannot run.
default_loader=wine
if ! $can_run_32bit && [ -x /usr/lib/wine/wine64 ]; then
  default_loader=/usr/lib/wine/wine64
  export WINELOADER=/usr/lib/wine/wine64
fi
export WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/sshsum-wine-$(id -u)}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      "$default_loader" wineboot.exe --init >/dev/null 2>&1 </dev/null || true
      wineserver --wait || true
    fi
  ) 9>"$WINEPREFIX.lock"
fi
# The loader of the program's own width, so that the process is this one
# (a signal sent to it reaches the program): the PE header's machine field.
loader=$default_loader
if [ -f "${1:-}" ]; then
  pe=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
  machine=$(od -An -tx2 -j$((pe + 4)) -N2 "$1" | tr -d ' ')
  case $machine in
    8664) [ -x /usr/lib/wine/wine64 ] && loader=/usr/lib/wine/wine64 ;;
    014c)
      if ! $can_run_32bit; then
        echo "wine-run: this machine cannot run 32-bit programs: $1" >&2
        exit 126
      fi
      loader=/usr/lib/wine/wine ;;
  esac
fi
exec "$loader" "$@"
