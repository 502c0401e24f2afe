#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing and we
# may install (root). Quiet when everything is there.
# Usage: scripts/setup-deps.sh [--all | --target aarch64 | --target i686 | --target windows]
#   default:          what the program and its tests need, and sshsum-mpi
#                     (Open MPI, NetCDF and its tools, pkg-config)
#   --all:            also what the benchmarks and the fuzzers need
#   --target aarch64: the 64-bit ARM cross build, its tests under qemu-user
#   --target windows: the 32- and 64-bit Windows cross builds (mingw-w64,
#                     the "-posix" thread variant for std::mutex), their
#                     tests under Wine (32-bit Wine from the i386
#                     architecture), the file-open dialog's test on a
#                     virtual display; the packages: the installer
#                     (wixl, msitools) and the manual as HTML (groff)
#   --target i686:    the 32-bit x86 Linux cross build, its tests under
#                     qemu-user
set -euo pipefail
packages=(cmake ninja-build g++ libgtest-dev libedit-dev)
# The package test: cpack's Debian generator computes Depends with
# dpkg-shlibdeps (dpkg-dev) after telling binaries apart with file; groff
# checks the manual page.
packages+=(dpkg-dev file groff-base)
# The dialogs' libraries, loaded at run time, and a virtual display with a
# keyboard driver for the test of the desktop's dialog.
packages+=(libedit2 libgtk-3-0 xvfb xdotool)
# The kill test stops a run at each system call on its report file.
packages+=(strace)
# The model of the explanation (tests/report/explanation_model.py).
packages+=(python3)
# The summation methods' models (tests/numerics/summation_models.py):
# numpy.sum is the oracle of the pairwise method, and the test fails
# without it.
packages+=(python3-numpy)
# sshsum-mpi and its tests, for the native Linux build only (the cross and
# Windows builds leave it out).
case "${1:-}" in
  ""|--all) packages+=(openmpi-bin libopenmpi-dev libnetcdf-dev netcdf-bin pkg-config) ;;
esac
case "${1:-} ${2:-}" in
  "--all "*)
    packages+=(libbenchmark-dev libfast-float-dev clang libclang-rt-14-dev python3) ;;
  "--target aarch64")
    packages+=(g++-aarch64-linux-gnu qemu-user googletest) ;;
  "--target i686")
    packages+=(g++-i686-linux-gnu qemu-user googletest) ;;
  "--target windows")
    packages+=(g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix googletest
               wine wine64 wine32:i386 xvfb xauth xdotool imagemagick python3
               wixl msitools groff)
    # wine32 comes from the i386 architecture.
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
      if [ "$(id -u)" -ne 0 ]; then
        echo "setup-deps: the i386 architecture is missing (run as root to add it)" >&2
        exit 1
      fi
      dpkg --add-architecture i386
    fi ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "setup-deps: missing Debian packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi
echo "setup-deps: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
for attempt in 1 2 3; do
  if apt-get update -qq </dev/null &&
     apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null >/dev/null; then
    exit 0
  fi
  echo "setup-deps: apt-get failed (attempt $attempt)" >&2
  sleep 10
done
exit 1
