"""Binary rounding of exact rationals, for the Python models beside the
tests: written once, apart from the C++ code, on fractions.Fraction.

  floor_log2(x)                      e with 2^e <= x < 2^(e+1), x > 0
  round_significand(x, p, emin)      x > 0 as q * 2^e, q < 2^p (or q = 2^p
                                     after a carry), nearest, ties to even;
                                     with emin, e >= emin (gradual underflow)
  round_to_bits(x, p)                the same as a signed Fraction, no
                                     exponent limits
"""
from fractions import Fraction


def floor_log2(x):
    """e with 2^e <= x < 2^(e+1), for a Fraction x > 0."""
    e = x.numerator.bit_length() - x.denominator.bit_length()
    if Fraction(2) ** e > x:
        e -= 1
    return e


def round_significand(x, p, emin=None):
    """Round Fraction x > 0 to q * 2**e with q < 2**p, nearest, ties to
    even (a carry may give q = 2**p). With emin, e is at least emin."""
    n, dd = x.numerator, x.denominator
    e = n.bit_length() - dd.bit_length() - p
    if (n >> e if e >= 0 else n << -e) >= (dd << p):
        e += 1
    if emin is not None and e < emin:
        e = emin
    num, den = (n, dd << e) if e >= 0 else (n << -e, dd)
    q, rem = divmod(num, den)
    if 2 * rem > den or (2 * rem == den and q & 1):
        q += 1
    return q, e


def round_to_bits(x, p):
    """Fraction x rounded to a p-bit significand, ties to even, as a
    Fraction (no exponent limits)."""
    if x == 0:
        return x
    q, e = round_significand(abs(x), p)
    value = Fraction(q) * Fraction(2) ** e
    return value if x > 0 else -value
