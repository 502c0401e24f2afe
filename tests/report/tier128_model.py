"""An exact-rational model of the decimal output conversion's 128-bit tier
(requests for 18 to 37 significant digits), written apart from the C++ code
with fractions.Fraction. It gives the digits that tier produces, which may
differ from the correctly rounded ones in the last place, and prints the
correctly rounded digits beside them.

The tier, step by step:
  1. N, the decimal exponent: the estimate from |x| = 2^e * (1 + g),
     G = e * 65536 + (first 16 bits of g), (G * 0x4D104D42) >> 48 + 1
     (0x4D104D43 when G < 0); when |x| * T(-estimate) >= 1 it is raised by
     one.
  2. T(k), the power of ten, k = -N:
       0 <= k <= 55   10^k exactly;
       -27 <= k <= -1 10^k rounded to the nearest 128-bit significand;
       k > 55         round128(10^P entry * 10^r), P the largest coarse power
                      (55 110 165 219 275 315 369) not above k, r = k - P;
       k < -27        round128(10^-P entry * 10^r), P the smallest coarse
                      power (53 108 164 219 274 327 379 425) not below -k,
                      r = P + k;
     entries are rounded to the nearest 128-bit significand; round128 keeps
     the top 128 bits of the exact product and adds the 129th. Beyond the
     coarse powers the last coarse step is applied again.
  3. y = |x| * T(k) exactly; c = min(n, 37) digits are floor(y * 10^c); the
     fraction left supplies guard (its first bit) and sticky (any later bit);
     the mask 0xA8A8 (nearest, ties to even) decides whether to add one. A
     carry out of the first digit gives "1" and zeros with N + 1. The digits
     are padded with "0" to n.

Usage:
  python3 tier128_model.py 64 BITS N         binary64 bit pattern (hex), N digits
  python3 tier128_model.py 128 HI LO N       binary128 high and low words (hex)
  python3 tier128_model.py --check TEST.cpp  every case of a test file written
      as {0xBITS, n, "digits", exponent} or {0xHI, 0xLO, n, "digits",
      exponent}; prints each and exits 1 on a mismatch
e.g. python3 tests/report/tier128_model.py --check \\
         tests/report/decimal_output_tier128_test.cpp
"""
import re
import sys
import os
from fractions import Fraction

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                os.pardir, "support"))
from exact_rounding import floor_log2, round_significand  # noqa: E402

MAX_DIGITS = 37
COARSE_POSITIVE = [55, 110, 165, 219, 275, 315, 369]
COARSE_NEGATIVE = [53, 108, 164, 219, 274, 327, 379, 425]
MASK_NEAREST_EVEN = 0xA8A8


def nearest128(x):
    """x rounded to the nearest 128-bit significand, ties to even."""
    q, e = round_significand(x, 128)
    return Fraction(q) * Fraction(2) ** e


def round128(x):
    """Keep the top 128 bits of x and add the 129th bit."""
    e = floor_log2(x)
    y = x * Fraction(2) ** (128 - e)  # 129 bits before the point
    n = y.numerator // y.denominator
    kept = (n >> 1) + (n & 1)
    return Fraction(kept) * Fraction(2) ** (e - 127)


def power(k):
    """T(k) as an exact Fraction."""
    max_positive = COARSE_POSITIVE[-1] + 55
    max_negative = COARSE_NEGATIVE[-1]
    if 0 <= k <= 55:
        return Fraction(10) ** k
    if -27 <= k <= -1:
        return nearest128(Fraction(10) ** k)
    if k > max_positive:
        return round128(power(max_positive) * power(k - max_positive))
    if k < -max_negative:
        return round128(power(-max_negative) * power(k + max_negative))
    if k > 0:
        p = max(q for q in COARSE_POSITIVE if q <= k)
        return round128(nearest128(Fraction(10) ** p) * 10 ** (k - p))
    p = min(q for q in COARSE_NEGATIVE if q >= -k)
    return round128(nearest128(Fraction(10) ** -p) * 10 ** (p + k))


def binary64_value(bits):
    """(sign, |x|) of a finite nonzero binary64 bit pattern."""
    sign, biased, fraction = bits >> 63, (bits >> 52) & 0x7FF, bits & ((1 << 52) - 1)
    if biased == 0x7FF or (biased == 0 and fraction == 0):
        sys.exit("the model takes finite nonzero values only")
    if biased == 0:
        return sign, Fraction(fraction) * Fraction(2) ** -1074
    return sign, Fraction(fraction | 1 << 52) * Fraction(2) ** (biased - 1075)


def binary128_value(hi, lo):
    """(sign, |x|) of a finite nonzero binary128 value given by its words."""
    sign, biased = hi >> 63, (hi >> 48) & 0x7FFF
    fraction = ((hi & ((1 << 48) - 1)) << 64) | lo
    if biased == 0x7FFF or (biased == 0 and fraction == 0):
        sys.exit("the model takes finite nonzero values only")
    if biased == 0:
        return sign, Fraction(fraction) * Fraction(2) ** (-16382 - 112)
    return sign, Fraction(fraction | 1 << 112) * Fraction(2) ** (biased - 16383 - 112)


def estimate(x):
    e = floor_log2(x)
    g = x / Fraction(2) ** e - 1
    big_g = e * 65536 + int(g * 65536)
    factor = 1292913987 if big_g < 0 else 1292913986
    return ((big_g * factor) >> 48) + 1


def digits_of(y, c, sign):
    """floor(y * 10^c) rounded by guard, sticky and the mask: (int, carried)."""
    scaled = y * 10**c
    d, rest = divmod(scaled.numerator, scaled.denominator)
    fraction = Fraction(rest, scaled.denominator)
    guard = fraction >= Fraction(1, 2)
    sticky = fraction not in (0, Fraction(1, 2))
    bit = 8 * sign + 4 * sticky + 2 * (d & 1) + guard
    if (MASK_NEAREST_EVEN >> bit) & 1:
        d += 1
    return d, d == 10**c


def tier128(sign, x, n):
    """(digit string, N) of the 128-bit tier for |x| and n digits."""
    big_n = estimate(x)
    if x * power(-big_n) >= 1:
        big_n += 1
    c = min(n, MAX_DIGITS)
    d, carried = digits_of(x * power(-big_n), c, sign)
    text = "1" + "0" * (c - 1) if carried else str(d).zfill(c)
    return text.ljust(n, "0"), big_n + carried


def correctly_rounded(sign, x, n):
    """(digit string, N) of |x| rounded to n digits, ties to even."""
    big_n = estimate(x)
    if x >= Fraction(10) ** big_n:
        big_n += 1
    c = min(n, MAX_DIGITS)
    d, carried = digits_of(x / Fraction(10) ** big_n, c, sign)
    text = "1" + "0" * (c - 1) if carried else str(d).zfill(c)
    return text.ljust(n, "0"), big_n + carried


def show(sign, x, n):
    digits, exponent = tier128(sign, x, n)
    right, right_exponent = correctly_rounded(sign, x, n)
    note = "" if (digits, exponent) == (right, right_exponent) else \
        "   correctly rounded: %s %d" % (right, right_exponent)
    print("%s %d%s" % (digits, exponent, note))
    return digits, exponent


CASE = re.compile(
    r'\{\s*(0x[0-9A-Fa-f]+)ULL\s*,\s*(?:(0x[0-9A-Fa-f]+)ULL\s*,\s*)?'
    r'(\d+)\s*,\s*"(\d+)"\s*,\s*(-?\d+)\s*\}')


def check(path):
    mismatches = cases = 0
    with open(path, encoding="utf-8") as f:
        for m in CASE.finditer(f.read()):
            first, second, n, want, want_exponent = m.groups()
            if second is None:
                sign, x = binary64_value(int(first, 16))
                label = first
            else:
                sign, x = binary128_value(int(first, 16), int(second, 16))
                label = first + " " + second
            print(label, end=": ")
            got = show(sign, x, int(n))
            cases += 1
            if got != (want, int(want_exponent)):
                mismatches += 1
                print("  MISMATCH: the test expects %s %s" % (want, want_exponent))
    print("%d cases, %d mismatches" % (cases, mismatches))
    return 1 if mismatches or not cases else 0


def main(args):
    if len(args) == 2 and args[0] == "--check":
        return check(args[1])
    if len(args) == 3 and args[0] == "64":
        show(*binary64_value(int(args[1], 16)), int(args[2]))
        return 0
    if len(args) == 4 and args[0] == "128":
        show(*binary128_value(int(args[1], 16), int(args[2], 16)), int(args[3]))
        return 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
