#pragma once

// The exact relative error of a binary approximation of 10^k, with the big
// integer that builds the power-of-ten tables: T = S * 2^exponent against
// 10^k, all in integers.

#include "numerics/powers_of_ten.hpp"

#include <cstdint>
#include <initializer_list>

namespace sshsum {

struct PowerError {
  bool exact;  // T = 10^k
  bool within; // |T / 10^k - 1| <= 2^-bits
};

namespace power_error_detail {

using pow10_detail::BigNat;
constexpr int kBits = BigNat::kWords * 32;

inline BigNat shifted_left(const BigNat &x, int n) {
  BigNat r;
  for (int i = kBits - 1 - n; i >= 0; --i)
    if (x.bit(i))
      r.set_bit(i + n);
  return r;
}

inline BigNat shifted_right(const BigNat &x, int n) {
  BigNat r;
  for (int i = n; i < kBits; ++i)
    if (x.bit(i))
      r.set_bit(i - n);
  return r;
}

} // namespace power_error_detail

// S is the integer of `words`, most significant first. Both sides are
// brought to integers: lhs = S * 10^max(-k, 0) * 2^max(exponent, 0) and
// rhs = 10^max(k, 0) * 2^max(-exponent, 0), so that T / 10^k = lhs / rhs;
// then |lhs - rhs| <= rhs * 2^-bits, and for the integer |lhs - rhs| that is
// |lhs - rhs| <= floor(rhs / 2^bits).
inline PowerError power_error(std::initializer_list<std::uint64_t> words,
                              int exponent, int k, int bits) {
  using namespace power_error_detail;
  BigNat lhs;
  for (const std::uint64_t word : words) {
    lhs = shifted_left(lhs, 64);
    lhs.w[0] = static_cast<std::uint32_t>(word);
    lhs.w[1] = static_cast<std::uint32_t>(word >> 32);
  }
  BigNat rhs;
  rhs.w[0] = 1;
  // Every value must stay inside the big integer: nothing may be cut.
  constexpr PowerError kTooWide = {false, false};
  BigNat &scaled = k >= 0 ? rhs : lhs;
  for (int i = 0; i < (k >= 0 ? k : -k); ++i) {
    if (scaled.bit_length() > kBits - 4)
      return kTooWide;
    scaled.mul_small(10);
  }
  BigNat &raised = exponent >= 0 ? lhs : rhs;
  const int shift = exponent >= 0 ? exponent : -exponent;
  if (raised.bit_length() + shift > kBits)
    return kTooWide;
  raised = shifted_left(raised, shift);
  BigNat diff = lhs.less_than(rhs) ? rhs : lhs;
  diff.sub(lhs.less_than(rhs) ? lhs : rhs);
  return {diff.is_zero(), !shifted_right(rhs, bits).less_than(diff)};
}

} // namespace sshsum
