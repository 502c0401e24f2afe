#pragma once

// An exact accumulator for binary64 values: a fixed-point integer over the
// whole binary64 range. Every finite binary64 value is an integer multiple
// of 2^-1074 below 2^1024, so a two's-complement integer of 36 64-bit words
// (2,304 bits) in units of 2^-1074 holds any sum of up to 2^200 of them
// exactly; adding a value touches at most three words and a carry. NaNs and
// infinities are counted beside it, so the finite part stays exact and the
// caller can say why there is no exact sum.
//
// Nothing here reads or depends on the floating-point environment: values
// are taken apart and put together from their bits, so the results are the
// same under flush-to-zero and denormals-are-zero, and on every target.

#include "numerics/binary128.hpp"

#include <cstdint>
#include <string>

namespace sshsum {

struct ExactSum {
  static constexpr int kWords = 36;
  // The finite part in units of 2^-1074, two's complement, least
  // significant word first.
  std::uint64_t words[kWords] = {};
  std::uint32_t nans = 0;
  std::uint32_t positive_infinities = 0;
  std::uint32_t negative_infinities = 0;
};

// The unit of the accumulator's integer: 2^kExactSumLowExponent.
inline constexpr int kExactSumLowExponent = -1074;

// Adds x exactly (a NaN or an infinity is counted instead).
void add_exact(ExactSum &sum, double x);
// Subtracts x exactly (a NaN or an infinity is counted as for -x).
void subtract_exact(ExactSum &sum, double x);
// Adds a binary128 value exactly. It must be a multiple of 2^-1074 below
// 2^1200, as every sum of binary64 values is (bits below 2^-1074 would be
// dropped); a NaN or an infinity is counted.
void add_exact(ExactSum &sum, const Binary128 &x);
// Adds magnitude * 2^exponent exactly, or subtracts it when negative is
// set. exponent must be at least -1074 (kExactSumLowExponent), and
// magnitude * 2^exponent below 2^1200, as every sum of binary64 values is.
void add_exact_scaled(ExactSum &sum, std::uint64_t magnitude, bool negative,
                      int exponent);
// sum += other, or sum -= other; the counts are added in both cases.
void add_exact(ExactSum &sum, const ExactSum &other);
void subtract_exact(ExactSum &sum, const ExactSum &other);

// No NaN and no infinity was counted.
bool is_finite(const ExactSum &sum);
// The sign of the finite part: -1, 0 or 1.
int sign_of(const ExactSum &sum);

// The finite part correctly rounded to binary64 (to nearest, ties to even,
// gradual underflow), an infinity when it is beyond the binary64 range. An
// exact zero is +0.0.
double rounded_to_binary64(const ExactSum &sum);

// The exponent k of ulp(x) = 2^k for a binary64 x: 2^-1074 for zero and
// subnormals, 2^971 (the largest binade's) for an infinity or a NaN.
int ulp_exponent(double x);

// The decimal digits of the finite part times 2^scale, exactly: an optional
// "-", the integer part (at least "0"), and when the value is not an integer
// "." and every digit of the fraction (a multiple of 2^-k has k or fewer).
// scale may lie from -4000 to 2000.
std::string exact_decimal(const ExactSum &sum, int scale = 0);

// The same for a 128-bit integer: (high * 2^64 + low) * 2^exponent,
// exactly, with the sign given apart ("-" when negative and not zero).
std::string dyadic_decimal(bool negative, std::uint64_t high, std::uint64_t low,
                           int exponent);

// The finite part's magnitude as m * 2^exponent with m holding its top 64
// bits (the bit below them dropped): m = 0 for zero. Enough for ratios
// shown to a few digits.
struct TopBits {
  std::uint64_t m = 0;
  int exponent = 0;
};
TopBits top_bits(const ExactSum &sum);
// The same rounded up: m * 2^exponent is at least the magnitude (m one
// more when any bit below the top 64 is set).
TopBits top_bits_up(const ExactSum &sum);

// |a| * 2^scale_a against |b| * 2^scale_b, exactly: -1, 0 or 1.
int compare_magnitudes(const ExactSum &a, int scale_a, const ExactSum &b,
                       int scale_b);

} // namespace sshsum
