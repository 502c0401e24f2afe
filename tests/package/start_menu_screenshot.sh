#!/usr/bin/env bash
# Installs an MSI silently in a Wine prefix of its own, opens the Start-menu
# folder the installer made in Wine's file explorer on a virtual display
# (Xvfb), and saves a screenshot of the screen. For the release notes: what
# a user sees after the installation.
# Usage: start_menu_screenshot.sh PACKAGE.msi OUT.png
set -euo pipefail
msi=$(realpath "$1")
out=$(realpath -m "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "no $tool" >&2; exit 1; }
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/sshsum-shot.XXXXXX")
export WINEPREFIX=$scratch/prefix
xvfb=
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
. "$root/tests/support/xvfb_display.sh"

wine_run=$root/scripts/wine-run.sh
"$wine_run" --version >/dev/null
"$wine_run" msiexec /i "$("$wine_run" winepath -w "$msi" | tr -d '\r')" /qn </dev/null
menu=$(find "$WINEPREFIX/drive_c" -path '*Start Menu/Programs/sshsum*' -prune -print | head -n1)
[ -n "$menu" ] || { echo "no Start-menu folder after the installation" >&2; exit 1; }
"$wine_run" explorer "$("$wine_run" winepath -w "$menu" | tr -d '\r')" </dev/null >/dev/null 2>&1 &
# The explorer window shows the folder's two shortcuts.
for _ in $(seq 60); do
  xdotool search --name "sshsum" >/dev/null 2>&1 && break
  sleep 0.5
done
sleep 3
import -window root "$out"
echo "start_menu_screenshot: $out (folder $menu)"
