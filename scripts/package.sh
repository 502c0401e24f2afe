#!/usr/bin/env bash
# Makes the release packages into dist/ with CPack.
# Usage: scripts/package.sh linux | windows
#   linux    sshsum_VERSION_ARCH.deb, from the native build in build/
#   windows  sshsum-VERSION-win32.zip and -win64.zip, and the installers
#            sshsum-VERSION-win32.msi and -win64.msi, from the cross builds
#            in build-windows-i686/ and build-windows-x86_64/
# A build folder that already exists is used as it is configured (only the
# program and its manual are brought up to date); a missing one is made
# without the tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dist=$root/dist
case "${1:-}" in
  linux) bash "$root/scripts/setup-deps.sh"
         builds=("$root/build:") ;;
  windows) bash "$root/scripts/setup-deps.sh" --target windows
           builds=("$root/build-windows-i686:$root/cmake/toolchains/mingw-w64-i686.cmake"
                   "$root/build-windows-x86_64:$root/cmake/toolchains/mingw-w64-x86_64.cmake") ;;
  *) echo "usage: scripts/package.sh linux|windows" >&2; exit 2 ;;
esac
mkdir -p "$dist"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/sshsum-dist.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
for entry in "${builds[@]}"; do
  build=${entry%%:*} toolchain=${entry#*:}
  if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DSSHSUM_TESTS=OFF \
      ${toolchain:+--toolchain "$toolchain"} >/dev/null
  fi
  targets=(sshsum)
  [ "$1" = windows ] && targets+=(sshsum_manual)
  cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
  out=$scratch/$(basename "$build")
  cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out.log" 2>&1 ||
    { cat "$out.log" >&2; exit 1; }
  find "$out" -maxdepth 1 -type f \( -name '*.deb' -o -name '*.zip' -o -name '*.msi' \) \
    -exec mv -f {} "$dist/" \; -exec basename {} \; | sort >"$out.made"
  # What each package holds.
  while read -r name; do
    package=$dist/$name
    echo "package.sh: dist/$name ($(stat -c %s "$package") bytes):"
    case $name in
      *.deb) dpkg-deb -c "$package" | awk '$3 > 0 {print "  " $6 " (" $3 " bytes)"}' ;;
      *.zip) python3 -c 'import sys, zipfile
for i in zipfile.ZipFile(sys.argv[1]).infolist():
    print("  %s (%d bytes)" % (i.filename, i.file_size))' "$package" ;;
      *.msi) msiextract -l "$package" | sed 's/^/  /' ;;
    esac
  done <"$out.made"
done
