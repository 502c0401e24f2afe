#pragma once

// What the processor the build is for offers, as the code chooses between
// its ways of computing. Every such switch of the program is here.
//
//   SSHSUM_X86        1 on x86 (32- and 64-bit): the MXCSR register and the
//                     x87 control word are the processor's own, and the
//                     compiler has __float128; 0 elsewhere (64-bit ARM).
//   SSHSUM_HAVE_X87   1 on x86 (32- and 64-bit), which has the x87 unit and
//                     its control word; 0 elsewhere (64-bit ARM), where the
//                     x87 operations are emulated in integer arithmetic. A
//                     build may set it to 0 on x86 as well, to run the
//                     emulation there (-DSSHSUM_EMULATE_X87=ON, which also
//                     builds input/decimal/emulated rather than x86).
//   SSHSUM_HAVE_SSE2  1 where the SSE2 vector instructions and the MXCSR
//                     register are there (every x86 build: -msse2);
//                     0 elsewhere, where portable code stands in.
//   kBinary64Arithmetic  true where a C++ double operation is one binary64
//                     operation rounded once to 53 bits (SSE2 arithmetic,
//                     or any processor without the x87 unit), not an x87
//                     operation under the thread's precision control.

#if defined(__x86_64__) || defined(__i386__)
#define SSHSUM_X86 1
#else
#define SSHSUM_X86 0
#endif

#ifndef SSHSUM_HAVE_X87
#define SSHSUM_HAVE_X87 SSHSUM_X86
#endif

#if defined(__SSE2__)
#define SSHSUM_HAVE_SSE2 1
#else
#define SSHSUM_HAVE_SSE2 0
#endif

namespace sshsum {

#if defined(__SSE2_MATH__) || !SSHSUM_HAVE_X87
inline constexpr bool kBinary64Arithmetic = true;
#else
inline constexpr bool kBinary64Arithmetic = false;
#endif

} // namespace sshsum
