#!/usr/bin/env python3
"""A model of sshsum's comparison of summation methods (--methods), written
apart from the C++ code, and a test that runs the built program against it.

From the values of the first reading (as tests/report/explanation_model.py
reads them) the model builds every order the comparison runs (storage,
reversed, column by column and reversed, the sign split, the four-way
interleaved visit, the random orders drawn with SplitMix64 and
Fisher-Yates from the seed, the contiguous blocks merged in a binary tree)
and checks, for each dataset:
  - recursive (a Python loop) and pairwise (numpy.sum over a float64 array)
    in every order: the storage-order result bit for bit, the number of
    distinct results, the least and the greatest error in ulps of the
    correctly rounded sum (3 significant digits, from Fractions), and
    whether every order gave the same bits;
  - exact: math.fsum's value in every order (one result, an error of at
    most half an ulp);
  - compensated, double_double, binned and fixed_point: the storage-order
    result against the models written from their papers
    (tests/numerics/summation_reference.py and
    reproducible_reference.py), and binned and fixed_point the
    same bits in every order;
  - the ranking (the largest |error| over the orders never decreases), and
    the JSON's setting;
  - the text's table and words, and the plot's panel (a point per distinct
    result of each method).

Usage:
  methods_model.py SSHSUM [EMULATOR...]   exit 1 on a mismatch
"""
import json
import math
import re
import os
import shutil
import sys
import tempfile
import xml.etree.ElementTree as ET
from fractions import Fraction

import numpy

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "numerics"))
import explanation_model as em  # noqa: E402  (reading, datasets, runs)
import reproducible_reference  # noqa: E402  (binned, fixed_point)
import summation_reference  # noqa: E402  (compensated, double_double)

M64 = (1 << 64) - 1
BLOCKS = (2, 3, 4, 8, 16, 64, 120, 1024)

# ---------------------------------------------------------------- orders


class SplitMix64:
    """Steele, Lea and Flood's generator, as the comparison draws."""

    def __init__(self, seed):
        self.state = seed & M64

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & M64
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & M64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & M64
        return z ^ (z >> 31)

    def below(self, n):
        limit = M64 - M64 % n
        while True:
            x = self.next()
            if x < limit:
                return x % n


def orders(v, random_orders, seed):
    """(name, parts) of every order; an order of several parts is summed
    part by part and combined in a binary tree over neighbours."""
    n = len(v)
    yield "storage", [v]
    yield "reversed", [v[::-1]]
    columns = [v[r * em.VALUES + p] for p in range(em.VALUES)
               for r in range(em.RECORDS)]
    yield "column by column", [columns]
    yield "column by column reversed", [columns[::-1]]
    yield "sign split", [[x for x in v if not x < 0], [x for x in v if x < 0]]
    yield "four-way interleaved", [v[0::4], v[2::4], v[1::4], v[3::4]]
    rng = SplitMix64(seed)
    for r in range(1, random_orders + 1):
        index = list(range(n))
        for k in range(n, 1, -1):
            j = rng.below(k)
            index[k - 1], index[j] = index[j], index[k - 1]
        yield f"random {r}", [[v[i] for i in index]]
    for p in BLOCKS:
        yield f"{p} blocks", [v[b * n // p:(b + 1) * n // p] for b in range(p)]


def tree(sums):
    while len(sums) > 1:
        sums = [sums[k] + sums[k + 1] if k + 1 < len(sums) else sums[k]
                for k in range(0, len(sums), 2)]
    return sums[0]


recursive = summation_reference.recursive
exact = summation_reference.exact


def pairwise(part):
    return float(numpy.sum(numpy.array(part, dtype=numpy.float64)))


def bits(x):
    return em.bits_of(x)

# ---------------------------------------------------------------- checks


def error_text(result, reference, unit):
    return em.number((Fraction(result) - reference) / unit)


def check(c, doc, values, random_orders, seed):
    setting = doc["methods_setting"]
    c.eq("orders", setting["orders"], 14 + random_orders)
    c.eq("seed", setting["seed"], seed)
    c.eq("random_orders", setting["random_orders"], random_orders)
    finite = all(math.isfinite(x) for x in values)
    reference = sum(map(Fraction, values)) if finite else None
    cr = exact(values)
    c.eq("correctly_rounded_hex", em.parse_hex(setting["correctly_rounded_hex"])
         if math.isfinite(cr) else setting["correctly_rounded_hex"],
         Fraction(cr) if math.isfinite(cr) else setting["correctly_rounded_hex"])
    unit = None
    if reference is not None and reference != 0 and math.isfinite(cr):
        unit = Fraction(math.ulp(abs(cr)))
        c.eq("ulp_exponent", Fraction(2) ** setting["ulp_exponent"], unit)
    else:
        c.eq("ulp_exponent", setting["ulp_exponent"], None)

    by_name = {m["method"]: m for m in doc["methods"]}
    c.eq("methods", sorted(by_name), sorted(
        ["recursive", "pairwise", "compensated", "double_double", "binned",
         "fixed_point", "exact"]))
    # Every order, by the methods without a state and by the exact one.
    models = {"recursive": recursive, "pairwise": pairwise}
    results = {name: [] for name in models}
    results["exact"] = []
    for _, parts in orders(values, random_orders, seed):
        for name, f in models.items():
            results[name].append(tree([f(p) for p in parts]))
        results["exact"].append(exact([x for p in parts for x in p]))
    for name, rs in results.items():
        m = by_name[name]
        c.eq(f"{name} orders", m["orders"], len(rs))
        c.eq(f"{name} distinct", m["distinct"], len({bits(r) for r in rs}))
        c.eq(f"{name} same_bits", m["same_bits"],
             len({bits(r) for r in rs}) == 1)
        check_result(c, name, m, rs[0], reference, unit)
        if unit is not None and all(math.isfinite(r) for r in rs):
            c.eq(f"{name} least error", em.as_text(m["least_error_ulps"]),
                 error_text(min(rs), reference, unit))
            c.eq(f"{name} greatest error",
                 em.as_text(m["greatest_error_ulps"]),
                 error_text(max(rs), reference, unit))
        else:
            c.eq(f"{name} least error", m["least_error_ulps"], None)
    # The methods with a state, in storage order against their models;
    # the reproducible ones the same bits in every order.
    for name in ("compensated", "double_double", "binned", "fixed_point"):
        want = {"compensated": summation_reference.compensated,
                "double_double": summation_reference.double_double,
                "binned": reproducible_reference.binned_sum,
                "fixed_point": reproducible_reference.fixed_point_sum}[name](
                    values)
        check_result(c, name, by_name[name], want, reference, unit)
    for name in ("binned", "fixed_point", "exact"):
        m = by_name[name]
        if m["out_of_range"]:
            continue
        c.eq(f"{name} same bits in every order", (m["distinct"],
                                                  m["same_bits"]), (1, True))
    # The ranking: the largest |error| over the orders never decreases.
    largest = [max(abs(Fraction(m["least_error_ulps"])),
                   abs(Fraction(m["greatest_error_ulps"])))
               if m["least_error_ulps"] is not None else None
               for m in doc["methods"]]
    measured = [x for x in largest if x is not None]
    c.eq("ranks", [m["rank"] for m in doc["methods"]], list(range(1, 8)))
    c.true("ranked by the largest error", measured == sorted(measured) and
           largest[:len(measured)] == measured)
    return results


def check_result(c, name, m, want, reference, unit):
    """The storage-order result of one method: value, hex, error."""
    if want is None:
        c.eq(f"{name} out of range", (m["out_of_range"], m["result"]),
             (True, None))
        return
    c.eq(f"{name} out_of_range", m["out_of_range"], False)
    if math.isfinite(want):
        c.eq(f"{name} result", float(m["result"]), want)
        c.eq(f"{name} hex", em.parse_hex(m["hex"]), Fraction(want))
    else:
        c.eq(f"{name} result", m["result"], None)
        c.true(f"{name} hex {m['hex']} is {want}", str(want) in m["hex"])
    if unit is not None and math.isfinite(want):
        c.eq(f"{name} error", em.as_text(m["error_ulps"]),
             error_text(want, reference, unit))
    else:
        c.eq(f"{name} error", m["error_ulps"], None)


def check_text(c, out, plain, doc):
    # Lines end in CR LF on Windows.
    text = out.decode("ascii").replace("\r\n", "\n")
    plain = plain.replace(b"\r\n", b"\n")
    c.true("the report comes first", text.startswith(plain.decode("ascii")))
    tail = text[len(plain):].split("\n")
    c.eq("a blank line, then the comparison", tail[:2],
         ["", "Summation methods compared"])
    c.true("lines of at most 100 columns", all(len(t) <= 100 for t in tail))
    rows = [t.split() for t in tail if re.match(r" *[0-9]+  [a-z_]+ ", t)]
    names = [m["method"] for m in doc["methods"]]
    c.eq("the table's rows, ranked", [r[1] for r in rows], names + names)
    same = [m["method"] for m in doc["methods"] if m["same_bits"]]
    orders = doc["methods_setting"]["orders"]
    if doc["methods_setting"]["correctly_rounded"] is None:
        want = "no method has a finite sum to reproduce on this data."
    elif same:
        want = (f"The same bits in all {orders} orders on this data: "
                f"{', '.join(same)}.")
    else:
        want = f"No method gave the same bits in all {orders} orders"
    c.true(f"words: {want}", want in " ".join(tail))


def check_panel(c, svg, results, doc):
    root = ET.fromstring(svg)
    ns = "{http://www.w3.org/2000/svg}"
    points = root.findall(f".//{ns}circle")
    if doc["methods_setting"]["ulp_exponent"] is None:
        c.eq("panel points", len(points), 0)
        return
    # A point per distinct finite result; the methods modelled in every
    # order give the count exactly, the others their JSON's distinct.
    want = 0
    for m in doc["methods"]:
        rs = results.get(m["method"])
        want += (len({r for r in rs if math.isfinite(r)}) if rs is not None
                 else m["distinct"] if m["greatest_error_ulps"] is not None
                 else 0)
    # (Fewer than one per method only where some methods have no finite
    # result: values near the binary64 limit.)
    c.true(f"panel points {len(points)} ~ {want}",
           (len(points) >= 7 or want < 7) and
           (len(points) == want or
            any(m["greatest_error_ulps"] is None for m in doc["methods"])))


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = sys.argv[2:] + [os.path.abspath(sys.argv[1])]
    table = em.double_rounding_table()
    failures = []
    scratch = tempfile.mkdtemp(prefix="sshsum-methods.")
    try:
        for name, text in em.datasets(table).items():
            folder = os.path.join(scratch, name)
            os.makedirs(os.path.join(folder, "Dat"))
            data = os.path.join(folder, "Dat", "ssh.dat")
            with open(data, "w") as f:
                f.write(text)
            _, values, _ = em.read(data, table)
            random_orders, seed = (100, 1) if name == "example" else (12, 99)
            options = ["--methods"] + ([] if name == "example" else
                                       ["--orders", "12", "--seed=99"])
            c = em.Checker(name)
            status, plain, _ = em.run(program, folder)
            rez = open(os.path.join(folder, "Dat", "ssh.rez"), "rb").read()
            status, doc, err = em.run(program, folder, "--json", "--plot",
                                      "plot.svg", *options)
            c.eq("--methods --json status", (status, err), (0, b""))
            c.eq("ssh.rez with --methods", open(os.path.join(
                folder, "Dat", "ssh.rez"), "rb").read(), rez)
            doc = json.loads(doc.decode("utf-8"), parse_float=str)
            results = check(c, doc, values, random_orders, seed)
            check_panel(c, open(os.path.join(folder, "plot.svg"), "rb").read(),
                        results, doc)
            status, out, err = em.run(program, folder, *options)
            c.eq("--methods status", (status, err), (0, b""))
            check_text(c, out, plain, doc)
            print(f"methods_model: {name}: "
                  f"{'ok' if not c.failures else 'FAILED'}")
            failures += c.failures
    finally:
        shutil.rmtree(scratch)
    for f in failures[:60]:
        print(f)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
