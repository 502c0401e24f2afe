#!/usr/bin/env python3
"""An exact-rational model of sshsum's explanation of a run (--json,
--explain, --plot), written apart from the C++ code with fractions.Fraction,
and a test that runs the built program against it.

The model recomputes from the data file alone: both readings (the second
one's double-rounded values from the corpus table tests/data/
double_rounding.tsv where a token is in it, else by the classifier of
tests/data/classify.py: short-path tokens rounded to 64 bits and then to 53,
the others correctly rounded), the exact sums as Fractions, every binary64
sum with Python's own IEEE arithmetic (flush-to-zero, and denormals-are-zero
when the run says it was on), the binary128 sums rounded to 113 bits at each
step, and from them:
  - "exact_sum" and "exact_sum_second_reading": every decimal digit;
  - each result: its value (read back), its hex form (read back), its error
    against the exact sum of the values it summed (3 significant digits,
    ties to even, "d.dde+XX"), the error in ulps of the binary64 rounding of
    that exact sum (3 significant digits, plain for exponents -3..5), and
    whether it is correctly rounded (binary128: whether it is exact);
  - the condition number and the a-priori bounds (to 1 %):
    four-way interleaved binary64, gamma(1921) * sum|x| (gamma(1922) for
    sum_plus +sum_minus), binary128 gamma(7679) * sum|x| with u = 2^-113;
  - the second reading's differences: record, position, token, both bit
    patterns, the difference in ulps of the first value;
  - the plot: six polylines (four binary64 orders, two binary128), a point
    after every 120 values visited where the error is finite, at the height
    the error gives on the plot's scale.

Usage:
  explanation_model.py SSHSUM [EMULATOR...]   runs every dataset, exit 1 on
                                              a mismatch
"""
import json
import math
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "oracle"))
sys.path.insert(0, os.path.join(ROOT, "tests", "data"))
import classify  # noqa: E402  (the reader's paths and their values)
import report_oracle as oracle  # noqa: E402  (113-bit sums, digits)

N, RECORDS, VALUES = 7680, 64, 120
TINY = 2.0 ** -1022
TINY_EXACT = Fraction(2) ** -1022

# ---------------------------------------------------------------- reading


def from_bits(text):
    return struct.unpack("<d", struct.pack("<Q", int(text, 16)))[0]


def bits_of(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def double_rounding_table():
    table = {}
    with open(os.path.join(ROOT, "tests", "data", "double_rounding.tsv")) as f:
        next(f)
        for line in f:
            token, _path, b53, b64 = line.split()
            table[token] = (from_bits(b53), from_bits(b64))
    return table


def convert(token, extended, table):
    """A token's value: from the corpus table, from the classifier's rules
    for integer and short-path tokens (double rounding in the second
    reading), correctly rounded otherwise."""
    if token in table:
        return table[token][1 if extended else 0]
    if token.lower().lstrip("+-") in ("nan", "inf", "infinity"):
        return oracle.convert(token, extended)
    bits = classify.expected(token)
    if bits is not None:
        return from_bits(f"{bits[1 if extended else 0]:016X}")
    plain = token
    for letter in "dDqQ":
        plain = plain.replace(letter, "e")
    return float(Fraction(plain))


def read(path, table):
    """Tokens and both readings, in storage order (one line per record)."""
    lines = open(path).read().split("\n")[:RECORDS]
    tokens = [t for line in lines for t in line.split()[:VALUES]]
    assert len(tokens) == N, path
    return (tokens, [convert(t, False, table) for t in tokens],
            [convert(t, True, table) for t in tokens])

# ---------------------------------------------------------------- sums


def subnormal(x):
    return x != 0 and math.isfinite(x) and abs(x) < TINY


def operand(x, daz):
    return math.copysign(0.0, x) if daz and subnormal(x) else x


def add(a, b, ftz, daz):
    r = operand(a, daz) + operand(b, daz)
    return math.copysign(0.0, r) if ftz and subnormal(r) else r


class Interleaved:
    """A four-way interleaved sum, each addition followed: the sum of the
    magnitudes of every addition's result (None once one is not finite)
    and the events where flush-to-zero or denormals-are-zero put a zero in
    place of a number below 2^-1022."""

    def __init__(self, ftz, daz):
        self.p, self.ftz, self.daz = [0.0] * 4, ftz, daz
        self.mags, self.flushes = Fraction(0), 0

    def step(self, a, b):
        daz = self.daz and sum(map(subnormal, (a, b)))
        unflushed = operand(a, self.daz) + operand(b, self.daz)
        self.flushes += daz + (1 if self.ftz and subnormal(unflushed) else 0)
        r = add(a, b, self.ftz, self.daz)
        if self.mags is not None:
            self.mags = (self.mags + abs(Fraction(r)) if math.isfinite(r)
                         else None)
        return r

    def add(self, n, x):
        self.p[n % 4] = self.step(self.p[n % 4], x)

    def copy(self):
        c = Interleaved(self.ftz, self.daz)
        c.p, c.mags, c.flushes = list(self.p), self.mags, self.flushes
        return c

    def result(self):
        """The result; its three additions are followed in a copy."""
        c = self.copy()
        a = c.step(c.p[0], c.p[2])
        b = c.step(c.p[1], c.p[3])
        r = c.step(a, b)
        self.final = c
        return r


def order(name, n):
    j, i = divmod(n, VALUES)
    return {"storage": n,
            "records_reversed": (RECORDS - 1 - j) * VALUES + i,
            "positions_reversed": j * VALUES + VALUES - 1 - i,
            "by_position": (n % RECORDS) * VALUES + n // RECORDS}[name]


def interleaved(values, name, ftz, daz, select=lambda x: x):
    return followed(values, name, ftz, daz, select)[0]


def followed(values, name, ftz, daz, select=lambda x: x, sign=0):
    """(result, its followed additions); `sign` +1 or -1 for the sign
    split, where denormals-are-zero leaves out a subnormal of that sign."""
    s = Interleaved(ftz, daz)
    dropped = 0
    for n in range(N):
        x = values[order(name, n)]
        if sign and daz and subnormal(x) and (x > 0) == (sign > 0):
            dropped += 1
        s.add(n, select(x))
    r = s.result()
    s.final.flushes += dropped
    return r, s.final


def positive(daz):
    return lambda x: x if operand(x, daz) > 0 else 0.0


def negative(daz):
    return lambda x: x if operand(x, daz) < 0 else 0.0


def exact(values):
    """Fraction, or None when a NaN or an infinity is among them."""
    if any(not math.isfinite(x) for x in values):
        return None
    return sum((Fraction(x) for x in values), Fraction(0))

# ---------------------------------------------------------------- texts


def exact_decimal(x: Fraction) -> str:
    sign = "-" if x < 0 else ""
    x = abs(x)
    k = x.denominator.bit_length() - 1
    assert x.denominator == 1 << k
    digits = str(x.numerator * 5 ** k).rjust(k + 1, "0")
    whole, fraction = digits[:len(digits) - k], digits[len(digits) - k:]
    fraction = fraction.rstrip("0")
    return sign + whole + ("." + fraction if fraction else "")


def round_significant(x: Fraction, n: int):
    """(q, e): |x| ~ q * 10^(e - n + 1), q of n digits, ties to even."""
    a = abs(x)
    e = oracle.digits_before_point(a) - 1
    scaled = a * Fraction(10) ** (n - 1 - e)
    q, r = divmod(scaled.numerator, scaled.denominator)
    if 2 * r > scaled.denominator or (2 * r == scaled.denominator and q % 2):
        q += 1
    if q == 10 ** n:
        q, e = q // 10, e + 1
    return q, e


def significant(x: Fraction, n=3) -> str:
    if x == 0:
        return "0"
    q, e = round_significant(x, n)
    d = str(q)
    return (("-" if x < 0 else "") + d[0] + "." + d[1:] + "e" +
            ("-" if e < 0 else "+") + f"{abs(e):02d}")


def number(x: Fraction) -> str:
    if x == 0:
        return "0"
    q, e = round_significant(x, 3)
    if -3 <= e <= 5:
        value = Fraction(q) * Fraction(10) ** (e - 2)
        text = exact_decimal(value) if value.denominator & (
            value.denominator - 1) == 0 else None
        if text is None:  # a decimal fraction: write it from its digits
            places = 2 - e
            digits = str(q).rjust(places + 1, "0")
            text = (digits[:-places] + "." + digits[-places:]).rstrip("0")
        return ("-" if x < 0 else "") + text
    return significant(x, 3)


def ulp(x: float) -> Fraction:
    if math.isinf(x):
        return Fraction(2) ** 971
    return Fraction(math.ulp(abs(x)))


def rounded(x: Fraction) -> float:
    try:
        return float(x)
    except OverflowError:
        return math.inf if x > 0 else -math.inf


def parse_hex(text: str) -> Fraction:
    sign = -1 if text.startswith("-") else 1
    text = text.lstrip("-")
    assert text.startswith("0x"), text
    mantissa, exponent = text[2:].split("p")
    whole, _, fraction = mantissa.partition(".")
    value = Fraction(int(whole + fraction, 16), 16 ** len(fraction))
    return sign * value * Fraction(2) ** int(exponent)


def gamma(k, bits):
    u = Fraction(1, 2 ** bits)
    return k * u / (1 - k * u)

# ---------------------------------------------------------------- model


def binary128_chain(values):
    """The binary128 sum one value at a time from +0, and the sum of the
    magnitudes of its partial sums (None with a NaN or an infinity)."""
    acc, mags = Fraction(0), Fraction(0)
    if not all(map(math.isfinite, values)):
        if any(map(math.isnan, values)) or (math.inf in values and
                                             -math.inf in values):
            return math.nan, None
        return (math.inf if math.inf in values else -math.inf), None
    for x in values:
        acc = oracle.round_to_bits(acc + Fraction(x), 113)
        mags += abs(acc)
    return acc, mags


def nearest(token):
    """The binary64 value nearest to a token's number, None for a word."""
    if token.lower().lstrip("+-") in ("nan", "inf", "infinity"):
        return None
    plain = token
    for letter in "dDqQ":
        plain = plain.replace(letter, "e")
    if "e" not in plain.lower():  # "1.0-5": a sign alone starts the exponent
        at = max(plain.rfind("+"), plain.rfind("-"))
        if at > 0:
            plain = plain[:at] + "e" + plain[at:]
    return rounded(Fraction(plain))


def not_nearest(tokens, values):
    """(count, largest distance in steps) of values read other than as the
    nearest binary64."""
    count, largest = 0, 0
    for token, x in zip(tokens, values):
        want = nearest(token)
        if want is None or not math.isfinite(x) or not math.isfinite(want):
            continue
        a, b = bits_of(x), bits_of(want)
        if a == b:
            continue
        sign = 1 << 63
        steps = (abs(a - b) if (a ^ b) & sign == 0
                 else (a & ~sign) + (b & ~sign))
        count, largest = count + 1, max(largest, steps)
    return count, largest


def model(path, table, daz, chosen_tokens=None):
    tokens, first, second = read(path, table)
    if chosen_tokens is not None:  # another file was chosen: its values
        chosen = [convert(t, False, table) for t in chosen_tokens]
        first_tokens = chosen_tokens
    else:
        chosen, first_tokens = first, tokens
    first = chosen
    ftz = True
    m = {"tokens": tokens}
    all1, all2 = exact(first), exact(second)
    pos = exact([x for x in first if x > 0])
    neg = exact([x for x in first if x < 0])
    mag1 = exact([abs(x) for x in first])
    mag2 = exact([abs(x) for x in second])
    m["exact"], m["exact2"] = all1, all2
    m["answer"] = (None if all1 is None or math.isinf(rounded(all1))
                   else rounded(all1))
    m["beyond_range"] = all1 is not None and math.isinf(rounded(all1))
    plus, fplus = followed(first, "storage", ftz, daz, positive(daz), +1)
    minus, fminus = followed(first, "storage", ftz, daz, negative(daz), -1)
    row, frow = followed(first, "storage", ftz, daz)
    row10, frow10 = followed(second, "storage", ftz, daz)
    rrev, frrev = followed(first, "records_reversed", ftz, daz)
    crev, fcrev = followed(first, "positions_reversed", ftz, daz)
    # sum_plus +sum_minus: both sums' additions and one more.
    fpm = Interleaved(ftz, daz)
    fpm.mags = (None if fplus.mags is None or fminus.mags is None
                else fplus.mags + fminus.mags)
    fpm.flushes = fplus.flushes + fminus.flushes
    pm = fpm.step(plus, minus)
    pm_order = [first[order("by_position", n)] for n in range(N)]
    row16, mags16r = binary128_chain(pm_order)
    col16, mags16c = binary128_chain(first)
    gradual = {
        "sum_row": interleaved(first, "storage", False, False),
        "sum_row_reverse": interleaved(first, "records_reversed", False, False),
        "sum_col_reverse": interleaved(first, "positions_reversed", False,
                                       False),
        "sum_plus": interleaved(first, "storage", False, False, positive(False)),
        "sum_minus": interleaved(first, "storage", False, False,
                                 negative(False)),
        "sum_row_10": interleaved(second, "storage", False, False),
    }
    gradual["sum_col"] = gradual["sum_row"]
    gradual["sum_col_10"] = gradual["sum_row_10"]
    gradual["sum_plus +sum_minus"] = add(gradual["sum_plus"],
                                         gradual["sum_minus"], False, False)
    subnormals1 = sum(map(subnormal, first))
    subnormals2 = sum(map(subnormal, second))
    A = N + 3
    results = [
        # label, value, reference, magnitudes, depth, additions, followed
        ("sum_row", row, all1, mag1, 1921, A, frow, subnormals1),
        ("sum_col", row, all1, mag1, 1921, A, frow, subnormals1),
        ("sum_row_reverse", rrev, all1, mag1, 1921, A, frrev, subnormals1),
        ("sum_col_reverse", crev, all1, mag1, 1921, A, fcrev, subnormals1),
        ("sum_plus", plus, pos, pos, 1921, A, fplus, subnormals1),
        ("sum_minus", minus, neg, None if neg is None else -neg, 1921, A,
         fminus, subnormals1),
        ("sum_plus +sum_minus", pm, all1, mag1, 1922, 2 * A + 1, fpm,
         subnormals1),
        ("sum_row_16", row16, all1, mag1, None, N, mags16r, 0),
        ("sum_col_16", col16, all1, mag1, None, N, mags16c, 0),
        ("sum_row_10", row10, all2, mag2, 1921, A, frow10, subnormals2),
        ("sum_col_10", row10, all2, mag2, 1921, A, frow10, subnormals2),
    ]
    m["results"] = []
    for label, value, reference, magnitude, depth, adds, fol, subs in results:
        binary128 = depth is None
        r = {"label": label, "value": value, "binary128": binary128}
        finite_value = isinstance(value, Fraction) or (
            isinstance(value, float) and math.isfinite(value))
        r["error_exact"] = None
        r["ulps_exact"] = None
        if finite_value and reference is not None:
            error = Fraction(value) - reference
            r["error_exact"] = error
            r["error"] = significant(error)
            if reference == 0 or math.isinf(rounded(reference)):
                r["ulps"] = None
            else:
                r["ulps_exact"] = error / ulp(rounded(reference))
                r["ulps"] = number(r["ulps_exact"])
            r["correctly_rounded"] = (error == 0 if binary128 else
                                      value == rounded(reference))
        else:
            r["error"] = r["ulps"] = None
        # The bounds: the exact values the printed ones must not be below.
        r["bound"] = r["a_posteriori"] = None
        values_finite = reference is not None
        if binary128:
            if magnitude is not None:
                r["bound"] = gamma(7679, 113) * magnitude
                r["a_posteriori"] = fol / 2 ** 113
        elif values_finite and finite_value and fol.mags is not None:
            r["flush_changed"] = bits_of(value) != bits_of(gradual[label])
            terms = 0
            if r["flush_changed"]:
                terms = (adds if ftz else 0) + (
                    (subs if ftz else 2 * adds) if daz else 0)
            r["bound"] = gamma(depth, 53) * magnitude + terms * TINY_EXACT
            r["a_posteriori"] = fol.mags / 2 ** 53 + fol.flushes * TINY_EXACT
        r["no_bound"] = r["bound"] is None
        r["overflow"] = (not binary128 and values_finite and
                         (not finite_value or fol.mags is None))
        m["results"].append(r)
    m["ranking"] = ranking([r for r in m["results"]])
    if all1 is None or mag1 == 0 or all1 == 0:
        m["condition"] = None
    else:
        m["condition"] = mag1 / abs(all1)
    m["nan_count"] = sum(1 for x in first if math.isnan(x))
    m["not_nearest"] = (not_nearest(first_tokens, first),
                        not_nearest(tokens, second))
    m["differences"] = []
    for n in range(N):
        a, b = first[n], second[n]
        if bits_of(a) == bits_of(b):
            continue
        m["differences"].append({
            "record": n // VALUES + 1, "position": n % VALUES + 1,
            "token": tokens[n], "first_hex": f"{bits_of(a):016X}",
            "second_hex": f"{bits_of(b):016X}",
            "ulps": number((Fraction(b) - Fraction(a)) / ulp(a)),
            "same_token": first_tokens[n] == tokens[n]})
    m["subnormals"] = (subnormals1, subnormals2)
    m["gradual_changes"] = sorted(
        r["label"] for r in m["results"] if r["label"] in gradual and
        bits_of(gradual[r["label"]]) != bits_of(r["value"]))
    m["series"], m["band"], m["unit"] = plot_series(first, ftz, daz, all1,
                                                    mag1)
    return m


def ranking(results):
    """The labels ranked: by |error| in ulps, then those with an error but
    no ulps by |error|, then those without an error; the report's order
    among equals."""
    def key(k):
        r = results[k]
        if r["ulps_exact"] is not None:
            return (0, abs(r["ulps_exact"]), k)
        if r["error_exact"] is not None:
            return (1, abs(r["error_exact"]), k)
        return (2, 0, k)
    return [results[k]["label"] for k in sorted(range(len(results)), key=key)]


def plot_series(values, ftz, daz, exact_sum, magnitude):
    """The errors after every 120 values in the plot's unit (None where not
    finite), with the count of values visited when each running result
    first was not finite; sum_row's running a-posteriori bound; the unit's
    exponent: the ulp of the exact sum, or of sum|x| (its finite part)."""
    if exact_sum is not None and exact_sum != 0 and math.isfinite(
            rounded(exact_sum)):
        unit = ulp_exponent(rounded(exact_sum))
    else:
        finite = sum((abs(Fraction(x)) for x in values if math.isfinite(x)),
                     Fraction(0))
        unit = ulp_exponent(rounded(finite))
    scale = Fraction(2) ** -unit

    def error(result, exact_so_far):
        if exact_so_far is None or not (
                isinstance(result, Fraction) or math.isfinite(result)):
            return None
        return float((Fraction(result) - exact_so_far) * scale)

    def finite_result(result):
        return isinstance(result, Fraction) or math.isfinite(result)

    series, band = [], []
    for name in ("storage", "records_reversed", "positions_reversed"):
        s, total, points = Interleaved(ftz, daz), Fraction(0), []
        special, broke = False, 0
        for n in range(N):
            x = values[order(name, n)]
            s.add(n, x)
            if math.isfinite(x):
                total += Fraction(x)
            else:
                special = True
            result = s.result()
            if not broke and not finite_result(result):
                broke = n + 1
            if (n + 1) % VALUES == 0:
                points.append(error(result, None if special else total))
                if name == "storage":
                    f = s.final
                    band.append(None if f.mags is None else float(
                        (f.mags / 2 ** 53 + f.flushes * TINY_EXACT) * scale))
        series.append((points, broke))
    plus, minus = Interleaved(ftz, daz), Interleaved(ftz, daz)
    total, points, special, broke = Fraction(0), [], False, 0
    for n in range(N):
        x = values[n]
        plus.add(n, positive(daz)(x))
        minus.add(n, negative(daz)(x))
        if math.isfinite(x):
            total += Fraction(x)
        else:
            special = True
        result = add(plus.result(), minus.result(), ftz, daz)
        if not broke and not finite_result(result):
            broke = n + 1
        if (n + 1) % VALUES == 0:
            points.append(error(result, None if special else total))
    series.append((points, broke))
    for name in ("by_position", "storage"):
        acc, total, points, special, broke = (Fraction(0), Fraction(0), [],
                                              False, 0)
        for n in range(N):
            x = values[order(name, n)]
            if math.isfinite(x):
                acc = oracle.round_to_bits(acc + Fraction(x), 113)
                total += Fraction(x)
            else:
                special = True
                broke = broke or n + 1
            if (n + 1) % VALUES == 0:
                points.append(None if special else error(acc, total))
        series.append((points, broke))
    return series, band, unit


def ulp_exponent(x: float) -> int:
    if not math.isfinite(x):
        return 971
    if x == 0:
        return -1074
    return max(math.frexp(abs(x))[1] - 53, -1074)


# ---------------------------------------------------------------- checks


class Checker:
    def __init__(self, name):
        self.name, self.failures = name, []

    def eq(self, what, got, want):
        if got != want:
            self.failures.append(f"{self.name}: {what}: got {got!r}, "
                                 f"want {want!r}")

    def near(self, what, got, want, rel=1e-2):
        if want == 0:
            ok = float(got) == 0
        else:
            ok = abs(Fraction(got) - want) <= abs(want) * Fraction(rel)
        if not ok:
            self.failures.append(f"{self.name}: {what}: got {got}, "
                                 f"want {float(want):.6g}")

    def true(self, what, condition):
        if not condition:
            self.failures.append(f"{self.name}: {what}")


def read_back(r, text):
    """The value a result's text stands for (a float or a 113-bit
    Fraction), or the word for a NaN or an infinity."""
    if "nan" in text or "inf" in text:
        return text
    if r["binary128"]:
        return oracle.round_to_bits(Fraction(text), 113)
    return float(text)


def model_value(r):
    v = r["value"]
    if isinstance(v, str) or (isinstance(v, float) and math.isnan(v)):
        return "nan"
    if isinstance(v, float) and math.isinf(v):
        return "inf"
    return v


def as_text(number):
    """A JSON number as written (floats are parsed as their text)."""
    return None if number is None else str(number)


def check_bound(c, what, printed, exact, error):
    """A printed bound: at least the exact bound (it is rounded up, to 3
    digits: at most 1 % above) and at least the actual error."""
    if printed is None:
        c.true(f"{what}: printed", False)
        return
    got = Fraction(printed)
    c.true(f"{what} {printed} >= exact {float(exact):.6g}", got >= exact)
    c.true(f"{what} {printed} within 1 % of {float(exact):.6g}",
           got <= exact * Fraction(101, 100) + Fraction(1, 2 ** 1074))
    if error is not None:
        c.true(f"{what} {printed} >= |error| {float(abs(error)):.6g}",
               got >= abs(error))


def check_json(c, doc, m):
    c.eq("exact_sum", doc["exact_sum"],
         None if m["exact"] is None else exact_decimal(m["exact"]))
    c.eq("exact_sum_second_reading", doc["exact_sum_second_reading"],
         None if m["exact2"] is None else exact_decimal(m["exact2"]))
    answer = doc["correctly_rounded_sum"]
    c.eq("correctly_rounded_sum", None if answer is None else float(answer),
         m["answer"])
    c.eq("exact_sum_beyond_binary64_range",
         doc["exact_sum_beyond_binary64_range"], m["beyond_range"])
    c.eq("ranking", doc["ranking"], m["ranking"])
    c.eq("result count", len(doc["results"]), 11)
    for got, want in zip(doc["results"], m["results"]):
        label = want["label"]
        c.eq("label", got["label"], label)
        value = read_back(want, got["value"])
        expected = model_value(want)
        if isinstance(value, str):
            c.true(f"{label} value {value} is {expected}",
                   isinstance(expected, str) and expected in value)
        else:
            c.eq(f"{label} value", value, expected)
            c.eq(f"{label} hex", parse_hex(got["hex"]), Fraction(expected))
        c.eq(f"{label} error", got["error"], want["error"])
        c.eq(f"{label} ulps", as_text(got["ulps"]), want["ulps"])
        c.eq(f"{label} ulps_reason is given when ulps are not",
             got["ulps_reason"] is None, got["ulps"] is not None)
        c.eq(f"{label} rank", m["ranking"][got["rank"] - 1], label)
        if want["error"] is not None:
            c.eq(f"{label} correctly_rounded", got["correctly_rounded"],
                 want["correctly_rounded"])
        if want["no_bound"]:
            c.eq(f"{label} bound", got["bound"], None)
            c.eq(f"{label} a_posteriori_bound", got["a_posteriori_bound"],
                 None)
            c.true(f"{label} bound_reason", isinstance(got["bound_reason"],
                                                       str))
            if want["overflow"]:
                c.true(f"{label} bound_reason names the overflow",
                       "overflow" in got["bound_reason"])
        else:
            c.eq(f"{label} bound_reason", got["bound_reason"], None)
            check_bound(c, f"{label} bound", got["bound"], want["bound"],
                        want["error_exact"])
            check_bound(c, f"{label} a_posteriori_bound",
                        got["a_posteriori_bound"], want["a_posteriori"],
                        want["error_exact"])
            if not want["binary128"]:
                c.eq(f"{label} flush_to_zero_changed",
                     got["flush_to_zero_changed"], want["flush_changed"])
    if m["condition"] is None:
        c.eq("condition_number", doc["condition_number"], None)
        c.true("condition_number_reason",
               isinstance(doc["condition_number_reason"], str))
    else:
        c.near("condition_number", doc["condition_number"], m["condition"])
    c.eq("sign_split_dropped_nans", doc["sign_split_dropped_nans"],
         m["nan_count"])
    (n1, s1), (n2, s2) = m["not_nearest"]
    c.eq("values_not_nearest", doc["values_not_nearest"],
         {"first_reading": n1, "second_reading": n2,
          "largest_ulps": max(s1, s2)})
    diffs = doc["second_reading_differences"]
    c.eq("second_reading_difference_count",
         doc["second_reading_difference_count"], len(m["differences"]))
    c.eq("second_reading_differences",
         [{k: (as_text(v) if k == "ulps" else v) for k, v in d.items()
           if k != "ulps_reason"} for d in diffs], m["differences"])
    env = doc["environment"]
    c.true("processor_level is a count", int(env["processor_level"]) >= 1)
    c.true("processor_classification in words",
           "denormals-are-zero" in env["processor_classification"])
    c.eq("flush_to_zero", env["flush_to_zero"], True)
    c.eq("subnormal_values", (env["subnormal_values"]["first_reading"],
                              env["subnormal_values"]["second_reading"]),
         m["subnormals"])


def axis_position(e):
    """The symmetric logarithmic axis, in the same binary64 steps."""
    v = abs(e)
    p = v
    if v > 1.0:
        decade, k = 1.0, 0
        while k < 400 and decade * 10.0 <= v:
            decade *= 10.0
            k += 1
        p = 1 + k + (v - decade) / (9.0 * decade)
    return -p if e < 0 else p


def check_svg(c, svg, m):
    root = ET.fromstring(svg)  # well-formed XML, or an exception
    ns = "{http://www.w3.org/2000/svg}"
    c.eq("svg root", root.tag, ns + "svg")
    lines = root.findall(f".//{ns}polyline")
    c.eq("polylines", len(lines), 6)
    finite = [abs(e) for s, _ in m["series"] for e in s if e is not None]
    finite += [b for b in m["band"] if b is not None]
    end = axis_position(max(finite, default=0.0))
    decades = max(1, math.ceil(end))

    def y_of(e):
        return 250 - 200 * axis_position(e) / decades

    def close(a, b):
        return abs(a - b) <= 0.02 + 1e-9 * abs(b)

    for k, (line, (errors, broke)) in enumerate(zip(lines, m["series"])):
        points = [tuple(map(float, p.split(",")))
                  for p in line.get("points").split()]
        want = [(100 + 560 * (p + 1) * 120 / N, y_of(e))
                for p, e in enumerate(errors) if e is not None]
        c.eq(f"polyline {k} points", len(points), len(want))
        for (gx, gy), (wx, wy) in zip(points, want):
            if not close(gx, wx) or not close(gy, wy):
                c.failures.append(f"{c.name}: polyline {k}: point "
                                  f"({gx}, {gy}), want ({wx:.3f}, {wy:.3f})")
                break
    texts = "".join(t.text or "" for t in root.iter(f"{ns}text"))
    for (errors, broke), label in zip(m["series"], (
            "sum_row", "sum_row_reverse", "sum_col_reverse",
            "sum_plus +sum_minus", "sum_row_16", "sum_col_16")):
        if broke:
            c.true(f"a marker where {label} stops being a number",
                   f"{label}: " in texts and f"after {broke}" in texts)
    c.true("the note of the orders drawn as one", "drawn as one" in texts)
    band = root.findall(f".//{ns}polygon")
    c.eq("one band", len(band), 1)
    if band and all(b is not None for b in m["band"]):
        points = [tuple(map(float, p.split(",")))
                  for p in band[0].get("points").split()]
        want = [(100 + 560 * (p + 1) * 120 / N, y_of(b))
                for p, b in enumerate(m["band"])]
        c.eq("band points", len(points), 1 + 2 * len(want))
        c.true("band upper edge", all(
            close(g[1], w[1]) for g, w in zip(points[1:], want)))
    ticks = [t.text for t in root.iter(f"{ns}text")
             if t.get("text-anchor") == "end"]
    c.true(f"round ticks {ticks}", all(
        t.lstrip("-") in ("0", "1", "10", "100", "1000") or
        t.lstrip("-").startswith("1e") for t in ticks))


def check_explain(c, out, plain, m):
    c.true("--explain starts with the report", out.startswith(plain))
    rest = out[len(plain):].decode("ascii")
    end = "\r\n" if rest.startswith("\r\n") else "\n"
    c.true("a blank line after the report", rest.startswith(end))
    lines = rest[len(end):].split(end)
    c.eq("last line end", lines[-1], "")
    c.true("lines of at most 100 columns",
           all(len(line) <= 100 for line in lines))
    joined = "".join(line.strip() for line in lines)
    words = " ".join(line.strip() for line in lines)
    if m["exact"] is not None:
        c.true("the exact sum in full", exact_decimal(m["exact"]) in joined)
    # The answer first: the correctly rounded sum on the fourth line, then
    # the ranked results, before the exact sums in full.
    c.eq("first line", lines[0], "Explanation of the sums")
    if m["answer"] is not None:
        c.true("the answer on the fourth line",
               lines[3].split()[0] != "" and
               float(lines[3].split()[0]) == m["answer"])
    first_exact = next((k for k, line in enumerate(lines)
                        if line.startswith("Exact sum of the first")), None)
    ranked = [line for line in lines[:first_exact]
              if line[:6].strip().isdigit() and line[6:8] == "  "]
    c.eq("the ranked results", [line[8:28].rstrip() for line in ranked],
         m["ranking"])
    c.true("the ranking before the exact sums", first_exact is not None and
           ranked and lines.index(ranked[-1]) < first_exact)
    c.true("sum_col said to visit as sum_row",
           "sum_col visits the values as sum_row does" in words)
    c.true("the 20 digits said not to be accuracy",
           "20 printed digits are not extra accuracy" in words)
    (n1, _), (n2, _) = m["not_nearest"]
    c.true("the values read other than as the nearest",
           f"The values as read: {n1:,} of the first reading's 7,680 values"
           f" and {n2:,} of the second's" in words)
    if m["exact"] == 0:
        c.true("an exact sum of zero has no ulp",
               "the exact sum is zero, which has no ulp" in words)
    if m["beyond_range"]:
        c.true("an exact sum beyond the range said",
               "beyond the binary64 range" in lines[2] + lines[3])
    if m["nan_count"]:
        c.true("the NaN the sign split drops",
               "sum_plus and sum_minus leave it out" in words)
    overflowed = ", ".join(r["label"] for r in m["results"] if r["overflow"])
    if overflowed:
        c.true("the overflow said", f"Overflow: in {overflowed} a sum" in words)
    for label in m["gradual_changes"]:
        c.true(f"gradual underflow changes {label}",
               any(line.startswith(f"    {label}: ") for line in lines))
    if not m["gradual_changes"]:
        c.true("gradual underflow changes nothing",
               any("every binary64 result would be the same" in line
                   for line in lines))
    c.true("the processor classification in words",
           "processor: classification" in words and
           "denormals-are-zero" in words)


# ---------------------------------------------------------------- data


def datasets(table):
    rng = random.Random(25)

    def heights():
        return f"{rng.uniform(-2.5, 2.5):.{rng.randint(5, 8)}f}"

    def lines(tokens):
        return "\n".join(" ".join(tokens[j * VALUES:(j + 1) * VALUES])
                         for j in range(RECORDS)) + "\n"

    sets = {"example": open(os.path.join(ROOT, "examples", "Dat",
                                         "ssh.dat")).read()}
    half = [f"{rng.uniform(0.001, 999):.9g}" for _ in range(N // 2 - 1)]
    cancel = half + ["1.0E16"] + ["-" + t for t in half] + ["-1.0E16"]
    rng.shuffle(cancel)
    sets["cancellation"] = lines(cancel)
    sets["subnormal"] = lines([
        f"{rng.uniform(-9.99, 9.99):.6f}E-{rng.randint(306, 323)}"
        for _ in range(N)])
    sets["binades"] = lines([
        f"{rng.uniform(-9.99, 9.99):.12f}E{rng.randint(-300, 300)}"
        for _ in range(N)])
    nan = [heights() for _ in range(N)]
    nan[4321] = "NaN"
    sets["nan"] = lines(nan)
    inf = [heights() for _ in range(N)]
    inf[77] = "Infinity"
    sets["infinity"] = lines(inf)
    rounding = list(table) + [rng.choice(["0.5", "-0.25", "1.75", "-3"])
                              for _ in range(N - len(table))]
    rng.shuffle(rounding)
    sets["double_rounding"] = lines(rounding)
    # Subnormal values that do not cancel: flush-to-zero changes results.
    sets["subnormal_positive"] = lines([
        f"{rng.uniform(0.01, 9.99):.6f}E-{rng.randint(309, 320)}"
        for _ in range(N)])
    zero = half + ["0.5"] + ["-" + t for t in half] + ["-0.5"]
    rng.shuffle(zero)
    sets["exact_zero"] = lines(zero)
    # Values near the binary64 limit: every sum overflows, the exact sum
    # lies beyond the range.
    sets["beyond_range"] = lines([f"1.{rng.randint(10, 79)}E+308"
                                  for _ in range(N)])
    # The positive values first: the partial sums overflow, the exact sum
    # is small.
    big = [f"1.{k % 70 + 10}E+308" for k in range(N // 2)]
    sets["overflow"] = lines(big + ["-" + t for t in big[:-1]] + ["-0.25"])
    return sets

# ---------------------------------------------------------------- runs


def run(command, folder, *options, chosen=b"ssh.dat"):
    p = subprocess.run(command + list(options), cwd=folder,
                       input=chosen + b"\n",
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=600)
    return p.returncode, p.stdout, p.stderr


def strict_json(text):
    """The document as a strict parser reads it: NaN, Infinity and numbers
    beyond the binary64 range are refused."""
    def refuse(constant):
        raise ValueError(f"not JSON: {constant}")

    def number(text):
        if math.isinf(float(text)):
            raise ValueError(f"beyond the binary64 range: {text}")
        return text
    return json.loads(text.decode("ascii"), parse_constant=refuse,
                      parse_float=number)


def check_other_file(c, program, folder, data, table):
    """The example chosen as Dat/other.dat: the second reading, of ssh.dat,
    reads another file, and says so."""
    other = os.path.join(folder, "Dat", "other.dat")
    shutil.copy(os.path.join(ROOT, "examples", "Dat", "ssh.dat"), other)
    status, doc, err = run(program, folder, "--json", "--plot", "other.svg",
                           chosen=b"other.dat")
    c.eq("other file: --json status", status, 0)
    doc = strict_json(doc)
    chosen_tokens = read(other, table)[0]
    m = model(data, table, doc["environment"]["denormals_are_zero"],
              chosen_tokens)
    check_json(c, doc, m)
    c.eq("other file: same file", doc["second_reading_same_file"], False)
    c.eq("other file: other tokens", doc["second_reading_other_token_count"],
         sum(1 for d in m["differences"] if not d["same_token"]))
    status, out, err = run(program, folder, "--explain", chosen=b"other.dat")
    words = " ".join(out.decode("ascii").split())
    c.true("other file: said", "which is another file than the chosen one"
           in words)
    c.true("other file: no list of conversions",
           "Conversions of one token that round twice" not in words)


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = sys.argv[2:] + [os.path.abspath(sys.argv[1])]
    table = double_rounding_table()
    failures = []
    scratch = tempfile.mkdtemp(prefix="sshsum-explain.")
    try:
        for name, text in datasets(table).items():
            folder = os.path.join(scratch, name)
            os.makedirs(os.path.join(folder, "Dat"))
            data = os.path.join(folder, "Dat", "ssh.dat")
            with open(data, "w") as f:
                f.write(text)
            c = Checker(name)
            status, plain, err = run(program, folder)
            rez = open(os.path.join(folder, "Dat", "ssh.rez"), "rb").read()
            c.eq("plain run status", status, 0)
            status, doc, err = run(program, folder, "--json", "--plot",
                                   "plot.svg")
            c.eq("--json status", status, 0)
            c.eq("--json stderr", err, b"")
            c.eq("ssh.rez with --json", open(os.path.join(
                folder, "Dat", "ssh.rez"), "rb").read(), rez)
            doc = strict_json(doc)
            c.eq("report lines", [line.encode("ascii") + b"\r\n"
                                  for line in doc["report"]],
                 [line + b"\n" for line in plain.split(b"\n")[:-1]])
            m = model(data, table, doc["environment"]["denormals_are_zero"])
            check_json(c, doc, m)
            check_svg(c, open(os.path.join(folder, "plot.svg"), "rb").read(),
                      m)
            status, out, err = run(program, folder, "--explain")
            c.eq("--explain status", status, 0)
            check_explain(c, out, plain, m)
            if name == "cancellation":
                check_other_file(c, program, folder, data, table)
            print(f"explanation_model: {name}: "
                  f"{'ok' if not c.failures else 'FAILED'}")
            failures += c.failures
    finally:
        shutil.rmtree(scratch)
    for f in failures[:60]:
        print(f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
