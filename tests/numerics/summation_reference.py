"""Reference models of the summation methods (src/numerics/summation_*.hpp),
written from the papers' definitions in plain Python floats. Python's float
arithmetic is binary64 with rounding to nearest and gradual underflow, and
an addition that overflows gives an infinity (no exception), so each model
is a direct transcription of its algorithm, step for step.

One function per method, each over a list of floats; a method that can have
no result returns None. The method without a model here, pairwise, has its
oracle in numpy.sum (summation_models.py); exact's is math.fsum.

The papers say nothing about infinities and NaNs. The one rule the C++ code
adds, modelled here as well: once the running binary64 sum is not finite,
the state follows plain binary64 addition and the result is that value (the
error terms would otherwise turn inf - inf into a NaN).
"""
import math
from fractions import Fraction

U = 2.0 ** -53  # the unit roundoff of binary64, rounding to nearest


def recursive(values):
    """The textbook loop from +0.0."""
    s = 0.0
    for x in values:
        s += x
    return s


def compensated(values):
    """Kahan-Babuska-Neumaier: A. Neumaier, Rundungsfehleranalyse einiger
    Verfahren zur Summation endlicher Summen, ZAMM 54 (1974) 39-51."""
    s, c = 0.0, 0.0
    for x in values:
        t = s + x
        if not math.isfinite(t):
            s = t
            continue
        if abs(s) >= abs(x):
            c += (s - t) + x
        else:
            c += (x - t) + s
        s = t
    return s + c  # c is finite: a sum that is not finite stays as it is


def two_sum(a, b):
    """Knuth (TAOCP 2, 4.2.2 Theorem B), after Moller 1965: s = RN(a + b),
    e = a + b - s exactly."""
    s = a + b
    a1 = s - b
    b1 = s - a1
    return s, (a - a1) + (b - b1)


def fast_two_sum(a, b):
    """Dekker 1971: the same when a's exponent is at least b's."""
    s = a + b
    return s, b - (s - a)


def dd_add(hi, lo, x):
    """One value added to the pair (hi, lo) by DWPlusFP (Algorithm 4 of
    Joldes, Muller, Popescu, Tight and rigorous error bounds for basic
    building blocks of double-word arithmetic, ACM TOMS 44(2), 2017)."""
    s, e = two_sum(hi, x)
    if not math.isfinite(s):
        return s, 0.0
    hi, lo = fast_two_sum(s, e + lo)
    return (hi, lo) if math.isfinite(hi) else (hi, 0.0)


def dd_merge(a, b):
    """Two pairs added by AccurateDWPlusDW (Algorithm 6 of the same paper):
    the high parts and the low parts each by TwoSum, then two
    renormalisations."""
    sh, sl = two_sum(a[0], b[0])
    if not math.isfinite(sh):
        return sh, 0.0
    th, tl = two_sum(a[1], b[1])
    vh, vl = fast_two_sum(sh, sl + th)
    if not math.isfinite(vh):
        return vh, 0.0
    zh, zl = fast_two_sum(vh, tl + vl)
    return (zh, zl) if math.isfinite(zh) else (zh, 0.0)


def double_double_lanes(values):
    """The pair of a run: four lanes, value i added to lane i mod 4 by
    dd_add, then merged as ((l0 + l1) + (l2 + l3)) into the sum of
    nothing."""
    lanes = [(0.0, 0.0)] * 4
    for i, x in enumerate(values):
        lanes[i % 4] = dd_add(*lanes[i % 4], x)
    merged = dd_merge(dd_merge(lanes[0], lanes[1]),
                      dd_merge(lanes[2], lanes[3]))
    return dd_merge((0.0, 0.0), merged)


def double_double(values):
    """The double-double sum of a run of values: RN(hi + lo) of its pair
    (double_double_lanes), which is hi."""
    return double_double_lanes(values)[0]


def exact_fraction(values):
    """The exact sum of the finite values, and their sum |x|, as Fractions:
    each binary64 value is an integer multiple of 2^-1074."""
    total = absolute = 0
    for x in values:
        if math.isfinite(x):
            n, d = x.as_integer_ratio()  # d is a power of two, <= 2^1074
            n <<= 1074 - (d.bit_length() - 1)
            total += n
            absolute += abs(n)
    return Fraction(total, 2 ** 1074), Fraction(absolute, 2 ** 1074)


def rounded(fraction):
    """A Fraction correctly rounded to binary64 (ties to even), an infinity
    beyond the range; zero is +0.0."""
    try:
        return float(fraction)
    except OverflowError:
        return math.inf if fraction > 0 else -math.inf


def exact(values):
    """The exact method: math.fsum where it returns a value; where it raises
    (OverflowError, ValueError for both infinities) the method's own rule:
    a NaN for a NaN or both infinities, the infinity of one sign, else the
    exact sum rounded (an infinity beyond the range)."""
    try:
        return math.fsum(values)
    except (OverflowError, ValueError):
        pass
    if any(math.isnan(x) for x in values):
        return math.nan
    positive = any(x == math.inf for x in values)
    negative = any(x == -math.inf for x in values)
    if positive and negative:
        return math.nan
    if positive or negative:
        return math.inf if positive else -math.inf
    return rounded(exact_fraction(values)[0])


def gamma(k):
    """gamma(k) = k u / (1 - k u), Higham's constant."""
    return Fraction(k) * Fraction(U) / (1 - Fraction(k) * Fraction(U))


# Each method's a-priori bound on |result - s| for a finite result, with s
# the exact sum, a = sum |x| and n values (all in Fractions).
ERROR_BOUNDS = {
    # Higham, Accuracy and Stability of Numerical Algorithms, 2nd ed., 4.2:
    # every ordering of n - 1 additions.
    "recursive": lambda s, a, n: gamma(max(n - 1, 0)) * a,
    "pairwise": lambda s, a, n: gamma(max(n - 1, 0)) * a,
    # u|s| (the final rounding) + (1 + u) gamma(n - 1) sum|e_i|, where the
    # errors e_i of the running sum are at most u (1 + gamma(n)) a each:
    # below 2 n^2 u^2 a for n u < 0.01.
    "compensated": lambda s, a, n: Fraction(U) * abs(s) + 2 * n * n * Fraction(U) ** 2 * a,
    # u|s| + 2 u^2 of every lane's partial sum (DWPlusFP) + 3.01 u^2 a for
    # each of the four merges, with room: 4 n u^2 a (the merges of lanes
    # of one value each are exact).
    "double_double": lambda s, a, n: Fraction(U) * abs(s) + 4 * n * Fraction(U) ** 2 * a,
}
