#!/usr/bin/env bash
# Makes the Debian package of a build tree with cpack and checks it: its
# control fields, the files it installs, and the program unpacked from it,
# which must give the example run the same report as the build tree's
# program.
# Usage: debian_package_test.sh BUILD_DIR SOURCE_DIR VERSION BUILT_PROGRAM
set -euo pipefail
build=$1 source=$2 version=$3 built=$4
scratch=$(mktemp -d "${TMPDIR:-/tmp}/sshsum-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The runs below must not be steered by the caller's environment.
unset FOR_PRINT FOR_FMT_TERMINATOR FOR_DISABLE_STACK_TRACE \
  FOR_DISABLE_DIAGNOSTIC_DISPLAY FOR_DIAGNOSTIC_LOG_FILE FORT0 SSHSUM_CHOOSER

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" \
  >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  echo "FAIL: cpack" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)
deb=$scratch/out/sshsum_${version}_${arch}.deb
if [ ! -f "$deb" ]; then
  echo "FAIL: no sshsum_${version}_${arch}.deb; made: $(ls "$scratch/out")" >&2
  exit 1
fi

# The control fields, as dpkg-deb -I shows them.
dpkg-deb -I "$deb" >"$scratch/info"
field() { sed -n "s/^ $1: //p" "$scratch/info"; }
[ "$(field Package)" = sshsum ] || fail "Package: '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version: '$(field Version)', want $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: '$(field Architecture)', want $arch"
depends=$(field Depends)
[[ ", $depends," =~ ,\ libc6[\ ,] ]] || fail "Depends without libc6: '$depends'"
recommends=$(field Recommends)
for library in libedit2 libgtk-3-0; do
  [[ ", $recommends," =~ ,\ $library[\ ,] ]] || fail "Recommends without $library: '$recommends'"
done
[[ "$(field Maintainer)" =~ \<.+@.+\> ]] || fail "Maintainer: '$(field Maintainer)'"
[ -n "$(field Description)" ] || fail "no Description"

# The files, unpacked as dpkg would install them.
root=$scratch/root
dpkg-deb -x "$deb" "$root"
program=$root/usr/bin/sshsum
page=$root/usr/share/man/man1/sshsum.1
[ -x "$program" ] || fail "no usr/bin/sshsum"
cmp -s "$page" "$source/doc/sshsum.1" || fail "usr/share/man/man1/sshsum.1 is not doc/sshsum.1"
cmp -s "$root/usr/share/doc/sshsum/README.md" "$source/README.md" ||
  fail "usr/share/doc/sshsum/README.md is not README.md"
warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed on the installed page"
[ -z "$warnings" ] || fail "groff on the installed page: $warnings"

version_line=$("$program" --version) || fail "sshsum --version: status $?"
[ "$version_line" = "sshsum $version" ] || fail "sshsum --version: '$version_line'"

# The scripted example run, with the unpacked and with the built program,
# each in its own copy of the examples.
run_example() { # NAME PROGRAM
  cp -R "$source/examples" "$scratch/$1"
  local status=0
  (cd "$scratch/$1" && echo ssh.dat | "$2" >"$scratch/$1.out" 2>"$scratch/$1.err") || status=$?
  [ "$status" -eq 0 ] || fail "$1 run: status $status: $(head -c 300 "$scratch/$1.err")"
  if [ -s "$scratch/$1.err" ]; then fail "$1 run wrote to standard error"; fi
  [ -s "$scratch/$1.out" ] || fail "$1 run printed nothing"
  cmp -s "$scratch/$1.out" "$scratch/$1/Dat/ssh.rez" || fail "$1 run: ssh.rez differs from its standard output"
}
run_example installed "$program"
run_example built "$built"
cmp "$scratch/installed.out" "$scratch/built.out" ||
  fail "the installed program's report differs from the built program's"

if [ "$failures" -ne 0 ]; then
  echo "--- dpkg-deb -I" >&2
  cat "$scratch/info" >&2
  exit 1
fi
echo "ok: $(basename "$deb"), Depends: $depends"
