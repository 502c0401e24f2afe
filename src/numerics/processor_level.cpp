#include "numerics/processor_level.hpp"

#include <string_view>

namespace sshsum {

namespace {

using namespace processor_levels;

bool has(std::uint32_t word, std::uint32_t bits) {
  return (word & bits) == bits;
}

unsigned family6_level(const CpuIdentification &id) {
  const std::uint32_t ecx = id.leaf1_ecx;
  const std::uint32_t edx = id.leaf1_edx;
  unsigned level = has(edx, kEdxMmx) ? kFamily6Mmx : kFamily6;
  if (has(edx, kEdxFxsr)) {
    level = has(edx, kEdxSse) ? kSse : kFxsr;
    // Each test that applies replaces the value; the order is part of the
    // rule (MOVBE before SSE4.1, so a processor with both rates 8192 unless
    // a later test applies).
    if (has(edx, kEdxSse2))
      level = kSse2;
    if (has(ecx, kEcxSse3))
      level = kSse3;
    if (has(ecx, kEcxSsse3))
      level = kSsse3;
    if (has(ecx, kEcxMovbe))
      level = kMovbe;
    if (has(ecx, kEcxSse41))
      level = kSse41;
    if (has(ecx, kEcxSse42 | kEcxPopcnt))
      level = kSse42Popcnt;
    if (has(ecx, kEcxAes | kEcxPclmulqdq))
      level = kAesPclmulqdq;
  }
  if (has(ecx, kEcxAvx | kEcxOsxsave) && (id.xcr0 & kXcr0XmmYmm) == kXcr0XmmYmm)
    level = kAvx;
  return level;
}

} // namespace

unsigned processor_level(const CpuIdentification &id) {
  using namespace processor_levels;
  constexpr std::string_view kIntel = "GenuineIntel";
  const std::string_view vendor(id.vendor.data(), id.vendor.size());
  if (!id.cpuid_available || id.highest_standard_leaf == 0 || vendor != kIntel)
    return kOther;
  switch ((id.leaf1_eax >> 8) & 0xF) {
  case 5:
    return has(id.leaf1_edx, kEdxMmx) ? kFamily5Mmx : kFamily5;
  case 6:
    return family6_level(id);
  case 15:
    if (has(id.leaf1_ecx, kEcxSse3))
      return kSse3;
    return has(id.leaf1_edx, kEdxSse2) ? kFamily15Sse2 : kOther;
  default:
    return kOther;
  }
}

unsigned current_processor_level() {
  // 0 means not yet computed. The program runs its floating-point set-up on
  // one thread, so a plain static is enough.
  static unsigned level = 0;
  if (level == 0)
    level = processor_level(read_cpu_identification());
  return level;
}

} // namespace sshsum
