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
    def __init__(self, ftz, daz):
        self.p, self.ftz, self.daz = [0.0] * 4, ftz, daz

    def add(self, n, x):
        self.p[n % 4] = add(self.p[n % 4], x, self.ftz, self.daz)

    def result(self):
        a = add(self.p[0], self.p[2], self.ftz, self.daz)
        b = add(self.p[1], self.p[3], self.ftz, self.daz)
        return add(a, b, self.ftz, self.daz)


def order(name, n):
    j, i = divmod(n, VALUES)
    return {"storage": n,
            "records_reversed": (RECORDS - 1 - j) * VALUES + i,
            "positions_reversed": j * VALUES + VALUES - 1 - i,
            "by_position": (n % RECORDS) * VALUES + n // RECORDS}[name]


def interleaved(values, name, ftz, daz, select=lambda x: x):
    s = Interleaved(ftz, daz)
    for n in range(N):
        s.add(n, select(values[order(name, n)]))
    return s.result()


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


def model(path, table, daz):
    tokens, first, second = read(path, table)
    ftz = True
    m = {"tokens": tokens}
    all1, all2 = exact(first), exact(second)
    pos = exact([x for x in first if x > 0])
    neg = exact([x for x in first if x < 0])
    mag1 = exact([abs(x) for x in first])
    mag2 = exact([abs(x) for x in second])
    m["exact"], m["exact2"] = all1, all2
    plus = interleaved(first, "storage", ftz, daz, positive(daz))
    minus = interleaved(first, "storage", ftz, daz, negative(daz))
    row = interleaved(first, "storage", ftz, daz)
    row10 = interleaved(second, "storage", ftz, daz)
    pm = [first[order("by_position", n)] for n in range(N)]
    results = [
        ("sum_row", row, all1, mag1, 1921),
        ("sum_col", row, all1, mag1, 1921),
        ("sum_row_reverse",
         interleaved(first, "records_reversed", ftz, daz), all1, mag1, 1921),
        ("sum_col_reverse",
         interleaved(first, "positions_reversed", ftz, daz), all1, mag1, 1921),
        ("sum_plus", plus, pos, pos, 1921),
        ("sum_minus", minus, neg, None if neg is None else -neg, 1921),
        ("sum_plus +sum_minus", add(plus, minus, ftz, daz), all1, mag1, 1922),
        ("sum_row_16", oracle.binary128_sum(pm), all1, mag1, None),
        ("sum_col_16", oracle.binary128_sum(first), all1, mag1, None),
        ("sum_row_10", row10, all2, mag2, 1921),
        ("sum_col_10", row10, all2, mag2, 1921),
    ]
    m["results"] = []
    for label, value, reference, magnitude, depth in results:
        r = {"label": label, "value": value, "binary128": depth is None}
        finite_value = isinstance(value, Fraction) or (
            isinstance(value, float) and math.isfinite(value))
        if finite_value and reference is not None:
            error = Fraction(value) - reference
            r["error"] = significant(error)
            r["ulps"] = number(error / ulp(rounded(reference)))
            r["correctly_rounded"] = (error == 0 if depth is None else
                                      value == rounded(reference))
        else:
            r["error"] = r["ulps"] = None
        if magnitude is not None:
            r["bound"] = (gamma(7679, 113) if depth is None else
                          gamma(depth, 53)) * magnitude
        m["results"].append(r)
    if all1 is None or mag1 == 0 or all1 == 0:
        m["condition"] = None
    else:
        m["condition"] = mag1 / abs(all1)
    m["differences"] = []
    for n in range(N):
        a, b = first[n], second[n]
        if bits_of(a) == bits_of(b):
            continue
        m["differences"].append({
            "record": n // VALUES + 1, "position": n % VALUES + 1,
            "token": tokens[n], "first_hex": f"{bits_of(a):016X}",
            "second_hex": f"{bits_of(b):016X}",
            "ulps": number((Fraction(b) - Fraction(a)) / ulp(a))})
    m["subnormals"] = (sum(map(subnormal, first)), sum(map(subnormal, second)))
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
    m["gradual_changes"] = sorted(
        r["label"] for r in m["results"] if r["label"] in gradual and
        bits_of(gradual[r["label"]]) != bits_of(r["value"]))
    m["series"] = plot_series(first, ftz, daz)
    return m


def plot_series(values, ftz, daz):
    """The errors after every 120 values, None where not finite."""
    def error(result, exact_so_far):
        if exact_so_far is None or not (
                isinstance(result, Fraction) or math.isfinite(result)):
            return None
        e = rounded(Fraction(result) - exact_so_far)
        return e if math.isfinite(e) else None

    series = []
    for name in ("storage", "records_reversed", "positions_reversed"):
        s, total, points = Interleaved(ftz, daz), Fraction(0), []
        special = False
        for n in range(N):
            x = values[order(name, n)]
            s.add(n, x)
            if math.isfinite(x):
                total += Fraction(x)
            else:
                special = True
            if (n + 1) % VALUES == 0:
                points.append(error(s.result(), None if special else total))
        series.append(points)
    plus, minus = Interleaved(ftz, daz), Interleaved(ftz, daz)
    total, points, special = Fraction(0), [], False
    for n in range(N):
        x = values[n]
        plus.add(n, positive(daz)(x))
        minus.add(n, negative(daz)(x))
        if math.isfinite(x):
            total += Fraction(x)
        else:
            special = True
        if (n + 1) % VALUES == 0:
            points.append(error(add(plus.result(), minus.result(), ftz, daz),
                                None if special else total))
    series.append(points)
    for name in ("by_position", "storage"):
        acc, total, points, special = Fraction(0), Fraction(0), [], False
        for n in range(N):
            x = values[order(name, n)]
            if math.isfinite(x):
                acc = oracle.round_to_bits(acc + Fraction(x), 113)
                total += Fraction(x)
            else:
                special = True
            if (n + 1) % VALUES == 0:
                points.append(None if special else error(acc, total))
        series.append(points)
    return series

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


def check_json(c, doc, m):
    c.eq("exact_sum", doc["exact_sum"],
         None if m["exact"] is None else exact_decimal(m["exact"]))
    c.eq("exact_sum_second_reading", doc["exact_sum_second_reading"],
         None if m["exact2"] is None else exact_decimal(m["exact2"]))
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
        if want["error"] is not None:
            c.eq(f"{label} correctly_rounded", got["correctly_rounded"],
                 want["correctly_rounded"])
        if "bound" in want:
            c.near(f"{label} bound", got["bound"], want["bound"])
    if m["condition"] is None:
        c.eq("condition_number", doc["condition_number"], None)
    else:
        c.near("condition_number", doc["condition_number"], m["condition"])
    diffs = doc["second_reading_differences"]
    c.eq("second_reading_difference_count",
         doc["second_reading_difference_count"], len(m["differences"]))
    c.eq("second_reading_differences",
         [dict(d, ulps=as_text(d["ulps"])) for d in diffs], m["differences"])
    env = doc["environment"]
    c.true("processor_level is a count", int(env["processor_level"]) >= 1)
    c.eq("flush_to_zero", env["flush_to_zero"], True)
    c.eq("subnormal_values", (env["subnormal_values"]["first_reading"],
                              env["subnormal_values"]["second_reading"]),
         m["subnormals"])


def check_svg(c, svg, m):
    root = ET.fromstring(svg)  # well-formed XML, or an exception
    ns = "{http://www.w3.org/2000/svg}"
    c.eq("svg root", root.tag, ns + "svg")
    lines = root.findall(f".//{ns}polyline")
    c.eq("polylines", len(lines), 6)
    finite = [abs(e) for s in m["series"] for e in s if e is not None]
    scale = max(finite) if finite and max(finite) > 0 else 1.0
    for k, (line, errors) in enumerate(zip(lines, m["series"])):
        points = [tuple(map(float, p.split(",")))
                  for p in line.get("points").split()]
        want = [(100 + 560 * (p + 1) * 120 / N, 250 - 200 * e / scale)
                for p, e in enumerate(errors) if e is not None]
        c.eq(f"polyline {k} points", len(points), len(want))
        for (gx, gy), (wx, wy) in zip(points, want):
            if abs(gx - wx) > 0.006 or abs(gy - wy) > 0.006:
                c.failures.append(f"{c.name}: polyline {k}: point "
                                  f"({gx}, {gy}), want ({wx:.3f}, {wy:.3f})")
                break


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
    if m["exact"] is not None:
        c.true("the exact sum in full", exact_decimal(m["exact"]) in joined)
    for label in m["gradual_changes"]:
        c.true(f"gradual underflow changes {label}",
               any(line.startswith(f"    {label}: ") for line in lines))
    if not m["gradual_changes"]:
        c.true("gradual underflow changes nothing",
               any("every binary64 result would be the same" in line
                   for line in lines))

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
    return sets

# ---------------------------------------------------------------- runs


def run(command, folder, *options):
    p = subprocess.run(command + list(options), cwd=folder, input=b"ssh.dat\n",
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       timeout=600)
    return p.returncode, p.stdout, p.stderr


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
            doc = json.loads(doc.decode("utf-8"), parse_float=str)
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
