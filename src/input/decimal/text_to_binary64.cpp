// Decimal text to binary64: the stages in order.
//   1. Syntax and digit collection, one scan of the whole token
//      (decimal_token.hpp).
//   2. Zero and range rules, path choice; the common token is decided by
//      its first test (conversion_path.hpp).
//   3. The integer, short or long path (integer_path.hpp, short_path.hpp,
//      long_path.cpp), each giving the magnitude.
//   4. The sign, applied last.
// Nothing is allocated and nothing is kept between calls; no outside state
// is read: the x87 setting that decides the short path comes as an argument.
#include "input/decimal/text_to_binary64.hpp"

#include "input/decimal/decimal_token.hpp"
#include "input/decimal/integer_path.hpp"
#include "input/decimal/long_path.hpp"
#include "input/decimal/short_path.hpp"

#include <bit>

namespace sshsum {
namespace {

// Quiet NaN, payload zero. Written without sign or with "-" it carries the
// sign bit; only "+" clears it.
constexpr std::uint64_t kQuietNanBits = 0x7FF8000000000000;

Binary64Conversion finish(std::uint64_t magnitude_bits, bool negative,
                          ConversionStatus status) {
  const std::uint64_t bits = magnitude_bits | (negative ? kBinary64Sign : 0);
  return {std::bit_cast<double>(bits), status};
}

Binary64Conversion finish(double magnitude, bool negative) {
  return finish(std::bit_cast<std::uint64_t>(magnitude), negative,
                ConversionStatus::ok);
}

} // namespace

Binary64Conversion text_to_binary64(const char *text, std::size_t length,
                                    X87Setting setting) noexcept {
  const DecimalToken token = scan_decimal_token(text, length); // 1.
  const bool negative = token.sign == '-';
  switch (token.form) {
  case TokenForm::malformed:
    return finish(0, false, ConversionStatus::malformed);
  case TokenForm::infinity:
    return finish(kBinary64Infinity, negative, ConversionStatus::ok);
  case TokenForm::not_a_number:
    return finish(kQuietNanBits, token.sign != '+', ConversionStatus::ok);
  case TokenForm::number:
    break;
  }

  const PathChoice choice = choose_conversion_path(token); // 2.
  const int t = static_cast<int>(choice.t);
  switch (choice.path) { // 3. and 4.
  case ConversionPath::zero:
    // No significant digit: negative only when "-" and a zero digit were
    // written ("-0" is -0, "-" is +0). A magnitude too small: the written sign.
    return finish(0, negative && (token.digits != 0 || token.digit_written),
                  ConversionStatus::ok);
  case ConversionPath::too_large:
    return finish(kBinary64Infinity, negative, ConversionStatus::too_large);
  case ConversionPath::integer:
    return finish(integer_path(token.lead), negative);
  case ConversionPath::short_few_digits:
    return finish(
        scale_by_power_of_ten(
            few_digits_operation(token.lead, static_cast<int>(token.digits), t),
            setting),
        negative);
  case ConversionPath::short_many_digits:
    return finish(
        scale_by_power_of_ten(exact_long_operation(kept_digits_value(token), t),
                              setting),
        negative);
  case ConversionPath::long_path:
  default: {
    const RoundedBinary64 r =
        long_path(kept_digits_value(token), t, token.dropped);
    return finish(r.bits, negative,
                  r.overflow ? ConversionStatus::too_large
                             : ConversionStatus::ok);
  }
  }
}

} // namespace sshsum
