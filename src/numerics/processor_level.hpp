#pragma once

// The processor classification. Level 128 or more lets the start-up request
// for flush-to-zero and denormals-are-zero take effect; level 512 or more is
// where the binary128 additions would raise their flags in the SSE status
// register (nothing reads them).

#include "platform/processor_identification.hpp"

namespace sshsum {

// The levels, each named by what the classification has seen on the
// processor (families 5, 6 and 15 of the identification, and the features
// of leaf 1 and XCR0).
namespace processor_levels {
inline constexpr unsigned kOther = 1;            // no family below applies
inline constexpr unsigned kFamily5 = 2;          // family 5
inline constexpr unsigned kFamily6 = 4;          // family 6
inline constexpr unsigned kFamily5Mmx = 8;       // family 5 with MMX
inline constexpr unsigned kFamily6Mmx = 16;      // family 6 with MMX
inline constexpr unsigned kFxsr = 32;            // family 6 with FXSR
inline constexpr unsigned kSse = 128;            // and SSE
inline constexpr unsigned kFamily15Sse2 = 512;   // family 15 with SSE2
inline constexpr unsigned kSse2 = 1024;          // family 6, FXSR, SSE2
inline constexpr unsigned kSse3 = 2048;          // and SSE3 (also family 15)
inline constexpr unsigned kSsse3 = 4096;         // and SSSE3
inline constexpr unsigned kSse41 = 8192;         // and SSE4.1
inline constexpr unsigned kMovbe = 16384;        // and MOVBE (before SSE4.1)
inline constexpr unsigned kSse42Popcnt = 32768;  // and SSE4.2 with POPCNT
inline constexpr unsigned kAesPclmulqdq = 65536; // and AES with PCLMULQDQ
inline constexpr unsigned kAvx = 131072;         // AVX enabled (family 6)
} // namespace processor_levels

// Classifies a processor from its identification outputs alone (no
// processor access), so that recorded outputs of any processor can be
// classified:
//   - no identification instruction, highest standard leaf 0, or a vendor
//     other than "GenuineIntel": 1;
//   - family field (leaf 1 EAX bits 8..11) 5: 2, or 8 with MMX;
//   - family 6: 4, or 16 with MMX; with FXSR 32, or 128 with SSE as well;
//     then, still only with FXSR, each of SSE2 -> 1024, SSE3 -> 2048,
//     SSSE3 -> 4096, MOVBE -> 16384, SSE4.1 -> 8192, SSE4.2 with POPCNT ->
//     32768, AES with PCLMULQDQ -> 65536 that applies replaces the value in
//     this order; finally, with or without FXSR, 131072 when AVX and OSXSAVE
//     are reported and XCR0 has the XMM and YMM state enabled;
//   - family 15: 512 with SSE2, otherwise 1; 2048 with SSE3;
//   - any other family: 1.
// Never returns 0, which the cache uses for "not yet computed".
unsigned processor_level(const CpuIdentification &id);

// The level of the processor this code runs on, computed on first use and
// kept.
unsigned current_processor_level();

} // namespace sshsum
