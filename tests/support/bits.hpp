#pragma once

// The bit pattern of a binary64 value, for comparing results bit for bit.

#include <bit>
#include <cstdint>

namespace sshsum {

inline std::uint64_t bits_of(double value) {
  return std::bit_cast<std::uint64_t>(value);
}

} // namespace sshsum
