# Cross build for 32-bit x86 Linux with Debian's g++-i686-linux-gnu: the
# 32-bit code paths (no 128-bit integer type, 32-bit pointers and long, the
# i686 SSE2 and x87 code) tested on any x86-64 machine, with or without a
# 32-bit mode, through qemu-user (scripts/setup-deps.sh --target i686).
# Linked statically: qemu-i386 hangs a dynamically linked i386 program as
# soon as it starts a thread, and runs the same program linked statically.
#   cmake -S . -B build-i686 -G Ninja --toolchain cmake/toolchains/i686-linux-gnu.cmake
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386 -L /usr/i686-linux-gnu)
