#pragma once

// The compiler's binary128 arithmetic and its text conversions, as the
// tests' oracle: libquadmath's __float128 on x86, long double with glibc's
// own conversions on 64-bit ARM (where long double is IEEE binary128).

#include "platform/processor_features.hpp"
#include <cmath>
#include <cstdio>
#include <cstdlib>

#if SSHSUM_X86
#include <quadmath.h>
#endif

namespace sshsum {

#if SSHSUM_X86
using Quad = __float128;
#define SSHSUM_QUAD(literal) literal##Q
inline Quad quad_from_text(const char *text) {
  return strtoflt128(text, nullptr);
}
inline Quad quad_ldexp(Quad x, int e) { return ldexpq(x, e); }
inline Quad quad_frexp(Quad x, int *e) { return frexpq(x, e); }
inline Quad quad_fabs(Quad x) { return fabsq(x); }
inline bool quad_isnan(Quad x) { return isnanq(x) != 0; }
inline bool quad_isinf(Quad x) { return isinfq(x) != 0; }
inline Quad quad_infinity() { return __builtin_infq(); }
inline Quad quad_nextafter(Quad x, Quad y) { return nextafterq(x, y); }
inline Quad quad_log10(Quad x) { return log10q(x); }
inline Quad quad_floor(Quad x) { return floorq(x); }
inline Quad quad_pow(Quad x, Quad y) { return powq(x, y); }
// snprintf of one value with a conversion ('e' or 'f') and a precision.
inline int quad_print(char *out, std::size_t size, char conversion,
                      int precision, Quad x) {
  const char format[] = {'%', '.', '*', 'Q', conversion, '\0'};
  return quadmath_snprintf(out, size, format, precision, x);
}
#else
using Quad = long double;
static_assert(__LDBL_MANT_DIG__ == 113, "long double is not binary128 here");
#define SSHSUM_QUAD(literal) literal##L
inline Quad quad_from_text(const char *text) {
  return std::strtold(text, nullptr);
}
inline Quad quad_ldexp(Quad x, int e) { return std::ldexp(x, e); }
inline Quad quad_frexp(Quad x, int *e) { return std::frexp(x, e); }
inline Quad quad_fabs(Quad x) { return std::fabs(x); }
inline bool quad_isnan(Quad x) { return std::isnan(x); }
inline bool quad_isinf(Quad x) { return std::isinf(x); }
inline Quad quad_infinity() { return __builtin_infl(); }
inline Quad quad_nextafter(Quad x, Quad y) { return std::nextafter(x, y); }
inline Quad quad_log10(Quad x) { return std::log10(x); }
inline Quad quad_floor(Quad x) { return std::floor(x); }
inline Quad quad_pow(Quad x, Quad y) { return std::pow(x, y); }
inline int quad_print(char *out, std::size_t size, char conversion,
                      int precision, Quad x) {
  const char format[] = {'%', '.', '*', 'L', conversion, '\0'};
  return std::snprintf(out, size, format, precision, x);
}
#endif

} // namespace sshsum
