#pragma once

// The texts of numbers in an explanation of a run, from exact decimal
// strings and from bits (never from the C library's formatting, which
// differs between targets):
//   significant_text  n significant digits, rounded to nearest with ties
//                     to even, "d.dde+XX" ("-1.42e-14"; "0" for zero);
//   significant_text_up  the same, rounded away from zero: never below
//                     the magnitude it stands for (bounds);
//   number_text       3 significant digits as a JSON number: plain when
//                     the decimal exponent lies from -3 to 5 ("-0.5",
//                     "1", "12.3", "123000"), otherwise as above;
//   shortest_text     the shortest decimal that reads back to the value;
//   hex_text          the C99 hexadecimal form ("0x1.91p+5", "-0x0p+0").
// The digits are our own, from exact decimal strings, rounded to nearest
// with ties to even.

#include "numerics/binary128.hpp"

#include <string>

namespace sshsum {

// `decimal` as exact_decimal writes it: [-]digits[.digits].
std::string significant_text(const std::string &decimal, int digits);
std::string significant_text_up(const std::string &decimal, int digits);
std::string number_text(const std::string &decimal);

// m * 2^exponent exactly, for a positive normal binary64 m.
std::string approximate_decimal(double m, int exponent);

std::string shortest_text(double x);
std::string shortest_text(const Binary128 &x);
std::string hex_text(double x);
std::string hex_text(const Binary128 &x);

// A finite value with `places` decimals ("12.30", "-0.05"), and with
// `digits` significant digits as significant_text writes them.
std::string fixed_text(double x, int places);
std::string scientific_text(double x, int digits);

} // namespace sshsum
