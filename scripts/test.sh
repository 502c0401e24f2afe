#!/usr/bin/env bash
# Builds everything and runs the whole test suite through CTest.
# Usage: scripts/test.sh [--sanitize | --target aarch64 | --target i686 |
#                         --target windows]
#   --sanitize        ASan + UBSan build in build-sanitize/
#   --target aarch64  64-bit ARM cross build in build-aarch64/, the tests
#                     under qemu-user
#   --target i686     32-bit x86 Linux cross build in build-i686/, linked
#                     statically, the tests under qemu-user (on any x86-64
#                     machine, with or without a 32-bit mode)
#   --target windows  32- and 64-bit Windows cross builds in
#                     build-windows-i686/ and build-windows-x86_64/, the
#                     tests under Wine in one fresh Wine prefix
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = "--target" ] && [ "${2:-}" = "windows" ]; then
  bash "$root/scripts/setup-deps.sh" --target windows
  # One Wine prefix for the run, made once before the builds (their test
  # discovery runs the tests under Wine), removed at the end.
  WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/sshsum-wine.XXXXXX")
  export WINEPREFIX
  trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX" "$WINEPREFIX.lock"' EXIT
  "$root/scripts/wine-run.sh" --version >/dev/null
  for arch in i686 x86_64; do
    build=$root/build-windows-$arch
    if [ "$arch" = i686 ] && ! "$root/scripts/wine-run.sh" --runs-32bit; then
      # No 32-bit mode here (some kernels and virtual machines): the 32-bit
      # build is made, but neither its tests nor the program can run.
      echo "test.sh: this machine cannot run 32-bit programs;" \
        "the i686 build is compiled but NOT tested here" >&2
      cmake -S "$root" -B "$build" -G Ninja -DSSHSUM_TESTS=OFF \
        --toolchain "$root/cmake/toolchains/mingw-w64-$arch.cmake" >/dev/null
      cmake --build "$build" -j "$(nproc)"
      continue
    fi
    cmake -S "$root" -B "$build" -G Ninja -DSSHSUM_TESTS=ON \
      --toolchain "$root/cmake/toolchains/mingw-w64-$arch.cmake" >/dev/null
    cmake --build "$build" -j "$(nproc)"
    # A test that fails is run once more: under Wine, now and then a program
    # does not start at all (no output, in a fraction of the time that
    # Wine takes to start one), which says nothing of the test; a real
    # failure fails twice.
    ctest --test-dir "$build" --output-on-failure -j "$(nproc)" \
      --repeat until-pass:2 </dev/null
    # The same generated datasets on the Linux build and on this one.
    if [ -x "$root/build/sshsum" ] && [ -f "$root/tests/data/double_rounding.tsv" ]; then
      bash "$root/tests/cross/compare_targets.sh" "$root/build/sshsum" \
        "$root/scripts/wine-run.sh $build/sshsum.exe" 12
    fi
  done
  exit 0
elif [ "${1:-}" = "--target" ] && { [ "${2:-}" = "aarch64" ] || [ "${2:-}" = "i686" ]; }; then
  bash "$root/scripts/setup-deps.sh" --target "$2"
  build=$root/build-$2
  cmake -S "$root" -B "$build" -G Ninja \
    --toolchain "$root/cmake/toolchains/$2-linux-gnu.cmake" >/dev/null
  cmake --build "$build" -j "$(nproc)"
elif [ "${1:-}" = "--sanitize" ]; then
  build=$root/build-sanitize
  bash "$root/scripts/build.sh" "$build" -DSSHSUM_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
  export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
else
  build=$root/build
  bash "$root/scripts/build.sh" "$build"
fi
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" </dev/null
