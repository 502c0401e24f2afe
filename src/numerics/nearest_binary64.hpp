#pragma once

// The binary64 value nearest to a decimal number, with every digit taken
// (ties to even, gradual underflow, beyond the range an infinity): the
// value a correctly rounded conversion gives. The explanation of a run
// compares it with the value the reader gave for each token, whose
// conversion keeps at most 27 digits and, under the 64-bit x87 setting,
// may round twice.
//
// Exact big-integer arithmetic; a plain token of at most 15 digits and a
// power of ten up to 10^19 takes one binary64 multiplication or division
// of exact operands instead, which is rounded once (the caller runs with
// rounding to nearest and gradual underflow).

#include <optional>
#include <string>
#include <string_view>

namespace sshsum {

// A decimal number: (-1)^negative * digits * 10^exponent, `digits` without
// leading or trailing zeros (empty for zero).
struct DecimalNumber {
  bool negative = false;
  std::string digits;
  long exponent = 0;
};

// The number a token of the data file writes: [sign] digits [. digits]
// [exponent], where the exponent is a letter E, D or Q (either case), an
// optional sign and digits, or a sign and digits alone ("1.0-5"); at
// least one digit in the mantissa. None for anything else (INF, NAN, a
// repeat count).
std::optional<DecimalNumber> decimal_number(std::string_view token);

// The binary64 value nearest to `d`.
double nearest_binary64(const DecimalNumber &d);

// The binary64 value nearest to the number a token writes (as
// decimal_number reads it); none for anything else. A plain token of at
// most 15 significant digits is taken without building its digit string.
std::optional<double> nearest_binary64(std::string_view token);

} // namespace sshsum
