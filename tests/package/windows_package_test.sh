#!/usr/bin/env bash
# Checks the Windows packages that scripts/package.sh windows puts in DIST,
# under Wine, in a Wine prefix of their own:
#   - each ZIP holds exactly its folder of files; unpacked, its program runs
#     the example there (the choice typed on standard input) and gives the
#     expected report on standard output and in Dat/ssh.rez;
#   - each MSI installs silently (msiexec /i /qn): the files in Program
#     Files, the Start-menu shortcuts, the entry among the installed
#     programs; the installed program runs on a copy of the example, and
#     from the Start menu's command prompt (its script); the package is
#     removed silently (msiexec /x /qn) and nothing of it is left: no file,
#     no shortcut, no registry key.
# The expected report is the independent model's (tests/e2e/oracle). The
# 32-bit programs run only where this machine can run 32-bit programs; the
# 32-bit package is installed and removed everywhere (msiexec of the 64-bit
# Wine installs it).
# Usage: windows_package_test.sh DIST SOURCE_DIR [VERSION]
#   (VERSION: the project's, from CMakeLists.txt, when not given)
set -euo pipefail
dist=$1 source=$2
version=${3:-$(sed -n 's/^project(sshsum VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")}
wine_run=$source/scripts/wine-run.sh
scratch=$(mktemp -d "${TMPDIR:-/tmp}/sshsum-winpkg.XXXXXX")
WINEPREFIX=$scratch/prefix
export WINEPREFIX
trap 'wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
unset FOR_PRINT FOR_FMT_TERMINATOR FOR_DISABLE_STACK_TRACE \
  FOR_DISABLE_DIAGNOSTIC_DISPLAY FOR_DIAGNOSTIC_LOG_FILE FORT0

python3 "$source/tests/e2e/oracle/report_oracle.py" \
  "$source/examples/Dat/ssh.dat" "$source/examples/Dat/ssh.dat" >"$scratch/expected"
"$wine_run" --version >/dev/null # makes the prefix
runs_32bit=true
"$wine_run" --runs-32bit || runs_32bit=false
# Wine's own programs (msiexec, reg) through the loader wine-run.sh picks.
wine_tool() { "$wine_run" "$@" </dev/null 2>/dev/null; }
drive_c=$WINEPREFIX/drive_c

# Runs the example with PROGRAM in FOLDER (which holds Dat/ssh.dat), the
# file chosen through standard input, as a user would from a command prompt.
# A run that ends without a word on either output is tried once more: now
# and then Wine does not start a program at all.
run_example() { # LABEL PROGRAM FOLDER
  local status attempt
  for attempt in 1 2; do
    status=0
    (cd "$3" && echo ssh.dat | "$wine_run" "$2" >"$scratch/out" 2>"$scratch/err") || status=$?
    [ "$status" -ne 0 ] && [ ! -s "$scratch/out" ] && [ ! -s "$scratch/err" ] || break
    [ "$attempt" -eq 1 ] && echo "$1: status $status and no output; once more" >&2
  done
  [ "$status" -eq 0 ] || { fail "$1: status $status: $(head -c 300 "$scratch/err")"; return; }
  [ -s "$scratch/err" ] && fail "$1: wrote to standard error: $(head -c 300 "$scratch/err")"
  cmp -s "$scratch/out" "$scratch/expected" || fail "$1: the report differs from the expected one"
  cmp -s "$3/Dat/ssh.rez" "$scratch/expected" || fail "$1: Dat/ssh.rez differs from the expected report"
}

# The entries of the uninstall lists (both registry views) that name sshsum.
uninstall_entries() {
  for view in 64 32; do
    wine_tool reg query 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall' \
      /s /reg:$view || true
  done | tr -d '\r' | grep -B20 -A20 'DisplayName.*sshsum' || true
}
shortcut_folders() {
  find "$drive_c" -path '*Start Menu/Programs/sshsum*' -prune -print 2>/dev/null || true
}

expected_files="README.txt
Dat/ssh.dat
sshsum.exe
sshsum.html"
[ -f "$source/LICENSE" ] && expected_files+=$'\nLICENSE.txt'
expected_files=$(sort <<<"$expected_files")

for bits in 64 32; do
  can_run=true
  [ "$bits" = 32 ] && ! $runs_32bit && can_run=false
  name=sshsum-$version-win$bits

  # The ZIP: one folder with the files, which runs where it is unpacked.
  zip=$dist/$name.zip
  if [ ! -f "$zip" ]; then
    fail "no $name.zip in $dist"
  else
    unpacked=$scratch/zip$bits
    mkdir -p "$unpacked"
    (cd "$unpacked" && cmake -E tar xf "$zip")
    listed=$(cd "$unpacked" && find . -type f | sed 's|^\./||' | sort)
    want=$(sed "s|^|$name/|" <<<"$expected_files")
    [ "$listed" = "$want" ] || fail "$name.zip holds: $(echo $listed), want: $(echo $want)"
    top=$unpacked/$name
    cmp -s "$top/README.txt" "$source/README.md" || fail "$name.zip: README.txt is not README.md"
    cmp -s "$top/Dat/ssh.dat" "$source/examples/Dat/ssh.dat" || fail "$name.zip: Dat/ssh.dat is not the example"
    grep -q '<title>SSHSUM</title>' "$top/sshsum.html" || fail "$name.zip: sshsum.html is not the manual"
    if $can_run; then
      run_example "$name.zip" "$top/sshsum.exe" "$top"
    else
      echo "SKIP: $name.zip: this machine cannot run 32-bit programs, the unpacked program is not run" >&2
    fi
  fi

  # The MSI: a silent installation, a run, a silent removal.
  msi=$dist/$name.msi
  if [ ! -f "$msi" ]; then
    fail "no $name.msi in $dist"
    continue
  fi
  if [ "$bits" = 64 ]; then
    folder="$drive_c/Program Files/sshsum"
    menu="sshsum"
  else
    folder="$drive_c/Program Files (x86)/sshsum"
    menu="sshsum (32-bit)"
  fi
  msi_path=$(wine_tool winepath -w "$msi" | tr -d '\r')
  status=0
  wine_tool msiexec /i "$msi_path" /qn || status=$?
  [ "$status" -eq 0 ] || fail "$name.msi: msiexec /i /qn: status $status"
  installed=$( (cd "$folder" 2>/dev/null && find . -type f | sed 's|^\./||' | sort) || true)
  want=$(sort <<<"$expected_files"$'\nsshsum-prompt.cmd')
  [ "$installed" = "$want" ] || fail "$name.msi installed: $(echo $installed), want: $(echo $want) in $folder"
  cmp -s "$folder/Dat/ssh.dat" "$source/examples/Dat/ssh.dat" || fail "$name.msi: Dat/ssh.dat is not the example"
  # Wine puts the shortcuts of a per-machine package in the user's Start
  # menu, Windows in the common one: either is looked at.
  menu_folder=""
  while read -r found; do
    [ "${found##*/Programs/}" = "$menu" ] && menu_folder=$found
  done < <(shortcut_folders)
  for link in "sshsum manual.lnk" "sshsum command prompt.lnk"; do
    [ -n "$menu_folder" ] && [ -f "$menu_folder/$link" ] || fail "$name.msi: no Start-menu shortcut $link"
  done
  entry=$(uninstall_entries)
  grep -q "DisplayName.*REG_SZ.*sshsum.* $version\$" <<<"$entry" || fail "$name.msi: no uninstall entry named sshsum $version: $entry"
  grep -qi "UninstallString.*MsiExec.exe" <<<"$entry" || fail "$name.msi: the uninstall entry has no UninstallString"
  if $can_run; then
    copy=$scratch/installed$bits
    mkdir -p "$copy" && cp -R "$folder/Dat" "$copy/"
    run_example "$name.msi, installed program" "$folder/sshsum.exe" "$copy"
    # The Start menu's command prompt: its script puts sshsum on the PATH
    # and a copy of the example in %USERPROFILE%\sshsum, and goes there;
    # a scripted run from it writes the report to Dat\ssh.rez there.
    printf '@echo off\r\ncall "%s\\sshsum-prompt.cmd"\r\necho ssh.dat| sshsum\r\n' \
      "$(wine_tool winepath -w "$folder" | tr -d '\r')" >"$scratch/prompt.cmd"
    wine_tool cmd /c "$(wine_tool winepath -w "$scratch/prompt.cmd" | tr -d '\r')" >/dev/null || true
    user_copy=$(find "$drive_c/users" -mindepth 2 -maxdepth 2 -name sshsum -type d | head -n1)
    if [ -z "$user_copy" ]; then
      fail "$name.msi: the command prompt's script made no %USERPROFILE%\\sshsum"
    else
      cmp -s "$user_copy/Dat/ssh.rez" "$scratch/expected" ||
        fail "$name.msi: a run from the command prompt left no expected Dat\\ssh.rez"
      rm -rf "$user_copy"
    fi
  else
    echo "SKIP: $name.msi: this machine cannot run 32-bit programs, the installed program is not run" >&2
  fi

  status=0
  wine_tool msiexec /x "$msi_path" /qn || status=$?
  [ "$status" -eq 0 ] || fail "$name.msi: msiexec /x /qn: status $status"
  [ ! -e "$folder" ] || fail "$name.msi: left after removal: $(find "$folder" | head -5)"
  left=$(shortcut_folders)
  [ -z "$left" ] || fail "$name.msi: Start-menu folder left after removal: $left"
  [ -z "$(uninstall_entries)" ] || fail "$name.msi: uninstall entry left after removal"
  for view in 64 32; do
    if wine_tool reg query 'HKLM\Software\sshsum' /reg:$view >/dev/null; then
      fail "$name.msi: registry key HKLM\\Software\\sshsum left ($view-bit view)"
    fi
  done
  echo "ok: $name.zip ($(stat -c %s "$zip") bytes), $name.msi ($(stat -c %s "$msi") bytes)"
done
[ "$failures" -eq 0 ]
