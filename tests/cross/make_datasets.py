#!/usr/bin/env python3
"""Writes COUNT scratch folders under OUTDIR, each holding Dat/ssh.dat: a
dataset of 64 lines of 120 values of one kind, for comparing the reports of
two builds of sshsum (tests/cross/compare_targets.sh). Seeded, so the same
arguments give the same files.

Kinds, in turn:
  heights      sea-surface-height-like values, 6 to 9 significant digits;
  rounding     mostly tokens whose conversion rounds differently under the
               64-bit x87 precision (from double_rounding.tsv), so the
               second reading differs from the first;
  special      NaN, Infinity and signed zeros among ordinary values;
  subnormal    subnormal and near-subnormal magnitudes, tiny partial sums;
  wide         magnitudes from 1E-300 to 1E300, cancelling sums;
  syntax       repeat counts, null values, commas, exponent letters D/E/Q.

Usage: make_datasets.py OUTDIR COUNT DOUBLE_ROUNDING_TSV
"""
import random
import sys
from pathlib import Path

RECORDS, VALUES = 64, 120


def heights(rng, _tokens):
    return f"{rng.uniform(-2.5, 2.5):.{rng.randint(5, 8)}f}"


def rounding(rng, tokens):
    return rng.choice(tokens) if rng.random() < 0.7 else heights(rng, tokens)


def special(rng, tokens):
    r = rng.random()
    if r < 0.05:
        return rng.choice(["NaN", "-NaN", "Infinity", "-Inf", "+INF"])
    if r < 0.1:
        return rng.choice(["0", "-0.0", "+0E5"])
    return heights(rng, tokens)


def subnormal(rng, _tokens):
    mantissa = rng.uniform(-9.99, 9.99)
    return f"{mantissa:.6f}E-{rng.randint(300, 323)}"


def wide(rng, _tokens):
    mantissa = rng.uniform(-9.99, 9.99)
    return f"{mantissa:.14f}E{rng.randint(-300, 300)}"


def syntax(rng, tokens):
    r = rng.random()
    value = heights(rng, tokens)
    if r < 0.05:
        return f"{rng.randint(1, 3)}*{value}"
    if r < 0.1:
        return value + rng.choice(["D0", "E+00", "Q-0"])
    return value


KINDS = [heights, rounding, special, subnormal, wide, syntax]


def dataset(rng, kind, tokens):
    lines = []
    for _ in range(RECORDS):
        values = []
        while len(values) < VALUES:
            token = kind(rng, tokens)
            count = int(token.split("*")[0]) if "*" in token else 1
            if len(values) + count > VALUES:
                continue
            values.extend([token] * count)
            values[-count:] = [token] + [None] * (count - 1)
        text = " ".join(v for v in values if v is not None)
        lines.append(text)
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    out, count, table = Path(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
    tokens = [line.split("\t")[0] for line in
              Path(table).read_text().splitlines()[1:] if line.strip()]
    rng = random.Random(20261212)
    for n in range(count):
        kind = KINDS[n % len(KINDS)]
        folder = out / f"{n:03d}-{kind.__name__}" / "Dat"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / "ssh.dat").write_text(dataset(rng, kind, tokens))


if __name__ == "__main__":
    main()
