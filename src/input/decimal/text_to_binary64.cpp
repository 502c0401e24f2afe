// Decimal text to binary64: the stages in order.
//   0. Short plain tokens such as "-0.0123457" take a fast lane that gives
//      what stages 1 to 3 give them (plain_decimal.hpp): first the data
//      file's usual shape, one digit before the point, then the others.
//   1. Syntax and digit collection (decimal_token.hpp).
//   2. Zero and range rules, path choice (conversion_path.hpp).
//   3. The integer, short or long path (integer_path.hpp, short_path.hpp,
//      long_path.cpp), each giving the magnitude.
//   4. The sign, applied last.
// Nothing is allocated and nothing is kept between calls; no outside state
// is read: the x87 setting that decides the short path comes as an argument.
#include "input/decimal/text_to_binary64.hpp"

#include "input/decimal/decimal_token.hpp"
#include "input/decimal/integer_path.hpp"
#include "input/decimal/long_path.hpp"
#include "input/decimal/plain_decimal.hpp"
#include "input/decimal/short_path.hpp"

#include <bit>

namespace sshsum {
namespace {

// Quiet NaN, payload zero. Written without sign or with "-" it carries the
// sign bit; only "+" clears it.
constexpr std::uint64_t kQuietNanBits = 0x7FF8000000000000;

inline double with_sign(double magnitude, bool negative) {
  return negative ? -magnitude : magnitude;
}

inline TracedConversion finish(std::uint64_t magnitude_bits, bool negative,
                               ConversionStatus status, ConversionPath path) {
  const std::uint64_t bits = magnitude_bits | (negative ? kBinary64Sign : 0);
  return {{std::bit_cast<double>(bits), status}, path};
}

// Stages 1 to 4, for every token that the fast lane leaves. Kept out of
// line, so that the lane's callers save no registers for it.
[[gnu::noinline]] TracedConversion
convert_general(const char *text, std::size_t length, X87Setting setting) {
  DecimalToken token;
  if (!scan_scientific_token(text, length, token))
    token = scan_decimal_token(text, length);
  const bool negative = token.sign == '-';
  switch (token.form) {
  case TokenForm::malformed:
    return finish(0, false, ConversionStatus::malformed,
                  ConversionPath::malformed);
  case TokenForm::infinity:
    return finish(kBinary64Infinity, negative, ConversionStatus::ok,
                  ConversionPath::word);
  case TokenForm::not_a_number:
    return finish(kQuietNanBits, token.sign != '+', ConversionStatus::ok,
                  ConversionPath::word);
  case TokenForm::number:
    break;
  }

  const PathChoice choice = choose_conversion_path(token);
  const int t = static_cast<int>(choice.t);
  switch (choice.path) {
  case ConversionPath::zero:
    // No significant digit: negative only when "-" and a zero digit were
    // written ("-0" is -0, "-" is +0). A magnitude too small: the written sign.
    return finish(0, negative && (token.digits != 0 || token.digit_written),
                  ConversionStatus::ok, choice.path);
  case ConversionPath::too_large:
    return finish(kBinary64Infinity, negative, ConversionStatus::too_large,
                  choice.path);
  case ConversionPath::integer:
    return {
        {with_sign(integer_path(token.lead), negative), ConversionStatus::ok},
        choice.path};
  case ConversionPath::short_first:
    return {
        {with_sign(short_path_first(token.lead, static_cast<int>(token.digits),
                                    t, setting),
                   negative),
         ConversionStatus::ok},
        choice.path};
  case ConversionPath::short_second:
    return {{with_sign(short_path_second(kept_digits_value(token), t, setting),
                       negative),
             ConversionStatus::ok},
            choice.path};
  case ConversionPath::long_path:
  default: {
    const RoundedBinary64 r =
        long_path(kept_digits_value(token), t, token.dropped);
    return finish(r.bits, negative,
                  r.overflow ? ConversionStatus::too_large
                             : ConversionStatus::ok,
                  choice.path);
  }
  }
}

// Every token but the usual shape: the other plain tokens' lane, else the
// stages.
inline TracedConversion convert_other(const char *text, std::size_t length,
                                      X87Setting setting) {
  PlainDecimal plain;
  if (convert_plain_decimal(text, length, setting, plain))
    return {{with_sign(plain.magnitude, plain.negative), ConversionStatus::ok},
            plain.path};
  return convert_general(text, length, setting);
}

// convert_other's result alone, out of line and returned in registers, so
// that the usual shape's conversion, which hands every other token on to
// it as its last step, needs no stack frame of its own.
[[gnu::noinline]] Binary64Conversion
convert_other_result(const char *text, std::size_t length, X87Setting setting) {
  return convert_other(text, length, setting).result;
}

} // namespace

TracedConversion text_to_binary64_traced(const char *text, std::size_t length,
                                         X87Setting setting) noexcept {
  PlainDecimal plain;
  if (convert_usual_decimal(text, length, setting, plain))
    return {{with_sign(plain.magnitude, plain.negative), ConversionStatus::ok},
            plain.path};
  return convert_other(text, length, setting);
}

Binary64Conversion text_to_binary64(const char *text, std::size_t length,
                                    X87Setting setting) noexcept {
  PlainDecimal plain;
  if (convert_usual_decimal(text, length, setting, plain))
    return {with_sign(plain.magnitude, plain.negative), ConversionStatus::ok};
  return convert_other_result(text, length, setting);
}

} // namespace sshsum
