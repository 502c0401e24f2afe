#pragma once

// Random short-path operations for the tests that compare ways of making
// the short path's operation: t from -22 to 22, and operands of the kinds
// the conversion hands over.

#include "input/decimal/short_path.hpp"
#include "numerics/powers_of_ten.hpp"

#include <array>
#include <cmath>
#include <cstdint>

namespace sshsum::testing {

// A small fast generator (splitmix64).
struct Random {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EB;
    return z ^ (z >> 31);
  }
};

inline constexpr std::array<std::uint64_t, 17> kTens = integer_powers<17>(10);

inline ShortOperation random_operation(Random &random) {
  const int t = static_cast<int>(random.next() % 45) - 22;
  const std::uint64_t r = random.next();
  switch (r & 3) {
  case 0:
  case 1: {
    // First kind: D = 1..16 digits; 16-digit values of 2^53 or more even.
    const auto d = static_cast<std::size_t>(1 + (r >> 2) % 16);
    std::uint64_t m = kTens[d - 1] + random.next() % (9 * kTens[d - 1]);
    if (m >= std::uint64_t{1} << 53)
      m &= ~std::uint64_t{1};
    return {static_cast<double>(m), t};
  }
  case 2: {
    // Second kind: any integer held exactly by binary64 below 2^89.
    const int b = static_cast<int>(1 + (r >> 2) % 53);
    const std::uint64_t sig =
        (random.next() >> (64 - b)) | 1 | std::uint64_t{1} << (b - 1);
    const int shift =
        static_cast<int>((r >> 8) % static_cast<unsigned>(90 - b));
    return {std::ldexp(static_cast<double>(sig), shift), t};
  }
  default: {
    // Data-file style: few digits and trailing zeros (exact quotients).
    const std::uint64_t m = (1 + (r >> 2) % 99999) *
                            kTens[static_cast<std::size_t>((r >> 24) % 12)];
    return {static_cast<double>(m), t};
  }
  }
}

} // namespace sshsum::testing
