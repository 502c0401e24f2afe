#pragma once

// The check that the decimal output fuzzer runs on every input, shared with
// the test that replays its corpus (fuzz/corpus/decimal_output/, built there
// without libFuzzer). The input's first 28 bytes are a binary128 value, a
// binary64 value, a digit count, a field width, a number of places and a
// rounding mode; shorter inputs are passed over. Checks the shape of every
// result: statuses, digit counts, a nonzero leading digit, number fields of
// exactly their width that start with a blank and hold no "*".

#include "report/decimal/decimal_output.hpp"
#include "report/number_field.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>

namespace sshsum::fuzzing {

// Empty when `d` has the shape of `count` digits, else what is wrong.
inline std::string check_digit_shape(const DecimalDigits &d, int count) {
  if (d.status == DecimalStatus::nan || d.status == DecimalStatus::infinity)
    return {};
  if (d.first < 0 || d.first > 1 || d.end - d.first != count)
    return "digit count " + std::to_string(d.end - d.first) + " for " +
           std::to_string(count);
  for (int i = d.first; i < d.end; ++i)
    if (d.digits[i] < '0' || d.digits[i] > '9')
      return "a byte that is no digit";
  if (d.status == DecimalStatus::digits && count > 0 &&
      d.digits[d.first] == '0')
    return "a leading zero: " + std::string(d.text());
  return {};
}

template <typename T>
std::string check_conversions(const T &x, int n, int w, int f,
                              DecimalRounding mode) {
  const DecimalDigits s = significant_digit_conversion(x, n, mode);
  std::string failure =
      check_digit_shape(s, std::clamp(n, 1, kMaxRequestedDigits));
  if (!failure.empty())
    return "significant digits: " + failure;
  const DecimalDigits fx = fixed_conversion(x, w, f, mode);
  const int cap = std::clamp(w, 1, kMaxRequestedDigits);
  const int places = std::clamp(f, 0, 1 << 20);
  if (fx.status == DecimalStatus::zero)
    failure = check_digit_shape(fx, std::min(places + 1, cap));
  else if (fx.status == DecimalStatus::digits)
    failure = check_digit_shape(fx, std::min(places + fx.exponent, cap));
  if (!failure.empty())
    return "fixed digits: " + failure;
  // The fields that values of this type are printed with.
  const FieldSpec *const binary64_fields[] = {&extreme_field, &extended_field,
                                              &list_field_64};
  const FieldSpec *const binary128_fields[] = {&list_field_128};
  for (const FieldSpec *layout :
       std::is_same_v<T, double>
           ? std::span<const FieldSpec *const>(binary64_fields)
           : std::span<const FieldSpec *const>(binary128_fields)) {
    const FieldText t = format_number_field(x, *layout);
    if (t.length != layout->width || t.text[0] != ' ')
      return "a field of another width, or without its leading blank";
    for (int i = 0; i < t.length; ++i)
      if (t.text[i] < ' ' || t.text[i] > '~' || t.text[i] == '*')
        return "a field with a byte it must not hold";
  }
  return {};
}

// Returns an empty text when every check holds, else what failed.
inline std::string check_decimal_output_input(const std::uint8_t *data,
                                              std::size_t size) {
  if (size < 28)
    return {};
  Binary128 q;
  std::memcpy(&q.lo, data, 8);
  std::memcpy(&q.hi, data + 8, 8);
  double x;
  std::memcpy(&x, data + 16, 8);
  const int n = data[24] % 45;
  const int w = data[25] % 50;
  const int f = data[26] % 60;
  const auto mode = static_cast<DecimalRounding>(data[27] & 7);
  std::string failure = check_conversions(x, n, w, f, mode);
  if (failure.empty())
    failure = check_conversions(q, n, w, f, mode);
  return failure;
}

} // namespace sshsum::fuzzing
