#!/usr/bin/env python3
"""sshsum-mpi under mpirun, against oracles written apart from it.

Fields:
  - the example data as text (--grid 64x120) and as a NetCDF double
    variable (the values of its first reading, from the reading model of
    tests/report/explanation_model.py, written by ncgen);
  - a generated 97 x 131 NetCDF field of large cancelling values and small
    ones, with fill values and NaNs among them, on which the plain MPI_SUM
    gives different bits at different process counts;
  - a small float variable without a _FillValue attribute, with unwritten
    (default fill) values and a NaN.
At P = 1, 2, 3, 4, 6 and 8 processes, for every method:
  - its error in ulps, exactly, against the exact rational sum and the
    ulp of math.fsum's result; exact equal to math.fsum;
  - binned, fixed_point and exact the same bits at every P, and equal to
    the single-process result of the same method: `sshsum --methods
    --json` on the example, the summation probe (the numerics functions)
    on the generated field;
  - recursive and pairwise (MPI_SUM) within gamma(n-1) sum|x|,
    compensated and double_double within their headers' bounds;
  - the counts of values, fill values and NaNs, the process grid.
Then the failures: each one's status and message, every run under a
timeout, so that a hang fails the test; and the sweep script.

Usage: global_sums_test.py SSHSUM_MPI SSHSUM PROBE SOURCE_DIR
"""
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
from fractions import Fraction

SOURCE = sys.argv[4] if len(sys.argv) > 4 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(SOURCE, "tests", "report"))
import explanation_model as em  # noqa: E402  (the example's reading)

PROCESSES = (1, 2, 3, 4, 6, 8)
REPRODUCIBLE = ("binned", "fixed_point", "exact")
U = Fraction(1, 2 ** 53)
TIMEOUT = 120

failures = []


def check(what, condition, detail=""):
    if not condition:
        failures.append(f"{what}: {detail}")


def mpirun(program, processes, *args, timeout=TIMEOUT):
    """Status, standard output and standard error of one run."""
    command = ["mpirun", "--oversubscribe", "-n", str(processes), program,
               *args]
    try:
        p = subprocess.run(command, stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=timeout,
                           env=mpi_environment())
    except subprocess.TimeoutExpired:
        return None, "", f"no end within {timeout} s"
    return p.returncode, p.stdout.decode(), p.stderr.decode()


def mpi_environment():
    env = dict(os.environ)
    if os.geteuid() == 0:
        env["OMPI_ALLOW_RUN_AS_ROOT"] = "1"
        env["OMPI_ALLOW_RUN_AS_ROOT_CONFIRM"] = "1"
    return env


def bits_of(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


# ------------------------------------------------------------------ fields


def cdl_number(x):
    if math.isnan(x):
        return "NaN"
    return repr(x)


def write_netcdf(folder, name, variables, dims, kind="classic"):
    """A NetCDF file by ncgen from CDL: variables = [(type, name, dims,
    values or None, attributes)]; values None, or a list in which None is
    a value left unwritten ("_", the default fill)."""
    lines = ["netcdf f {", "dimensions:"]
    lines += [f"  {d} = {n} ;" for d, n in dims]
    lines.append("variables:")
    for vtype, vname, vdims, _, attributes in variables:
        lines.append(f"  {vtype} {vname}({', '.join(vdims)}) ;")
        lines += [f"    {vname}:{a} = {v} ;" for a, v in attributes]
    lines.append("data:")
    for vtype, vname, vdims, values, _ in variables:
        if values is not None:
            suffix = "f" if vtype == "float" else ""
            text = ", ".join("_" if v is None else cdl_number(v) + (
                suffix if math.isfinite(v) else "") for v in values)
            lines.append(f"  {vname} = {text} ;")
    lines.append("}")
    cdl = os.path.join(folder, name + ".cdl")
    with open(cdl, "w") as f:
        f.write("\n".join(lines) + "\n")
    path = os.path.join(folder, name + ".nc")
    subprocess.run(["ncgen", "-k", kind, "-o", path, cdl], check=True)
    return path


class SplitMix64:
    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & ((1 << 64) - 1)
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & ((1 << 64) - 1)
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & ((1 << 64) - 1)
        return z ^ (z >> 31)

    def uniform(self):
        return (self.next() >> 11) / float(1 << 53)


def generated_field(rows, columns):
    """Large values that cancel and small ones in between, so that the
    partial sums of the blocks round differently at each P; a few fill
    values (-9999) and NaNs."""
    r = SplitMix64(2024)
    values = []
    for k in range(rows * columns):
        u = r.uniform()
        if k % 997 == 13:
            values.append(-9999.0)
        elif k % 1499 == 7:
            values.append(math.nan)
        elif u < 0.3:
            values.append((r.uniform() - 0.5) * 1e16)
        else:
            values.append((r.uniform() - 0.5) * 10.0 ** (r.uniform() * 6 - 3))
    return values


# ------------------------------------------------------------------ oracles


def ulp_exponent(x):
    return math.frexp(math.ulp(abs(x)))[1] - 1


def check_run(label, doc, values, processes, counts):
    """One run's document against the values it summed."""
    exact = sum((Fraction(x) for x in values), Fraction(0))
    fsum = math.fsum(values)
    q = ulp_exponent(fsum)
    unit = Fraction(2) ** q
    n = len(values)
    total = sum((abs(Fraction(x)) for x in values), Fraction(0))
    check(label + " processes", doc["processes"] == processes, doc["processes"])
    grid = doc["process_grid"]
    check(label + " grid", grid[0] * grid[1] == processes, grid)
    check(label + " counts", (doc["values"], doc["fill_values"],
                              doc["nans"]) == counts,
          (doc["values"], doc["fill_values"], doc["nans"]))
    check(label + " ulp", doc["ulp_exponent"] == q, (doc["ulp_exponent"], q))
    check(label + " correctly rounded",
          em.parse_hex(doc["correctly_rounded_hex"]) == Fraction(fsum))
    results = {}
    for m in doc["methods"]:
        name = m["method"]
        what = f"{label} {name}"
        check(what + " processes", m["processes"] == processes)
        value = em.parse_hex(m["hex"])
        results[name] = value
        error = (value - exact) / unit
        check(what + " error exact", Fraction(m["error_ulps_exact"]) == error,
              (m["error_ulps_exact"], error))
        check(what + " error", m["error_ulps"] is not None and
              abs(Fraction(str(m["error_ulps"])) - error) <=
              abs(error) / 200, (m["error_ulps"], float(error)))
        check(what + " shortest", Fraction(float(m["result"])) == value,
              m["result"])
        gamma = (n - 1) * U / (1 - (n - 1) * U)
        bound = {
            "recursive": gamma * total,
            "pairwise": gamma * total,
            "compensated": U * abs(exact) + 2 * n * n * U * U * total,
            "double_double": U * abs(exact) + 4 * n * U * U * total,
            "binned": 8 * U * abs(exact) + n * Fraction(2) ** -80 * max(
                abs(Fraction(x)) for x in values),
            "fixed_point": n * Fraction(2) ** -138 + U * abs(value),
            "exact": unit / 2,
        }[name]
        check(what + " bound", abs(value - exact) <= bound,
              (float(value - exact), float(bound)))
    check(label + " exact is math.fsum",
          results["exact"] == Fraction(fsum))
    return results


def probe_results(probe, values):
    """The numerics functions on the values, in storage order."""
    text = "".join(f"{bits_of(x):016X}\n" for x in values)
    out = subprocess.run([probe], input=text.encode(), stdout=subprocess.PIPE,
                         check=True, timeout=TIMEOUT).stdout.decode()
    results = {}
    for line in out.splitlines():
        name, hexbits = line.split()
        if hexbits != "none":
            results[name] = struct.unpack(
                "<d", struct.pack("<Q", int(hexbits, 16)))[0]
    return results


def sshsum_methods(sshsum, folder, data):
    """`sshsum --methods --json` on the example: method -> its value."""
    run = os.path.join(folder, "single")
    os.makedirs(os.path.join(run, "Dat"))
    shutil.copy(data, os.path.join(run, "Dat", "ssh.dat"))
    p = subprocess.run([sshsum, "--methods", "--json", "--orders", "1"],
                       cwd=run, input=b"ssh.dat\n", stdout=subprocess.PIPE,
                       timeout=TIMEOUT, check=True)
    doc = json.loads(p.stdout)
    return {m["method"]: em.parse_hex(m["hex"]) for m in doc["methods"]
            if m["hex"] is not None}


def sweep(program, label, field_args, values, counts, single):
    """Every P: the checks of one run; the reproducible methods the same
    at every P and equal to the single-process results."""
    seen = {}
    for p in PROCESSES:
        status, out, err = mpirun(program, p, "--json", *field_args)
        check(f"{label} P={p} status", status == 0, (status, err[-2000:]))
        if status != 0:
            continue
        results = check_run(f"{label} P={p}", json.loads(out), values, p,
                            counts)
        for name, value in results.items():
            seen.setdefault(name, set()).add(value)
    for name in REPRODUCIBLE:
        check(f"{label} {name} same bits at every P",
              seen.get(name) == {single[name]}, (seen.get(name),
                                                 single[name]))
    return seen


# ------------------------------------------------------------------ failures


def expect_failure(program, processes, args, status, message):
    got, out, err = mpirun(program, processes, *args, timeout=60)
    label = f"{' '.join(args)} at P={processes}"
    check(label + " status", got == status, (got, err[-1500:]))
    check(label + " message", message in err, err[-1500:])
    check(label + " no output", out == "", out[-500:])


def main():
    program, sshsum, probe = (os.path.abspath(a) for a in sys.argv[1:4])
    folder = tempfile.mkdtemp(prefix="sshsum-mpi.")
    try:
        # 1. The example, as text and as NetCDF.
        example = os.path.join(SOURCE, "examples", "Dat", "ssh.dat")
        _, values, _ = em.read(example, em.double_rounding_table())
        single = sshsum_methods(sshsum, folder, example)
        ssh_nc = write_netcdf(folder, "ssh", [
            ("double", "ssh", ("y", "x"), values, [])], [("y", 64),
                                                        ("x", 120)])
        counts = (len(values), 0, 0)
        sweep(program, "example text", [example, "--grid", "64x120"],
              values, counts, single)
        sweep(program, "example NetCDF", [ssh_nc + ":ssh"], values, counts,
              single)

        # 2. The generated field, fill values and NaNs left out.
        field = generated_field(97, 131)
        kept = [x for x in field if x == x and x != -9999.0]
        generated = write_netcdf(folder, "generated", [
            ("double", "h", ("y", "x"), field, [("_FillValue", "-9999.")])],
            [("y", 97), ("x", 131)])
        counts = (len(kept), sum(x == -9999.0 for x in field),
                  sum(x != x for x in field))
        single = {name: Fraction(v)
                  for name, v in probe_results(probe, kept).items()}
        seen = sweep(program, "generated", [generated + ":h"], kept, counts,
                     single)
        check("generated: MPI_SUM differs between process counts",
              len(seen.get("recursive", ())) > 1, seen.get("recursive"))

        # 3. A float variable, default fill values (unwritten), a NaN.
        small = [None if k % 7 == 3 else (math.nan if k == 20 else
                                          k * 0.25 - 3.0) for k in range(60)]
        small_nc = write_netcdf(folder, "small", [
            ("float", "t", ("y", "x"), small, [])], [("y", 6), ("x", 10)])
        as_float = [struct.unpack("<f", struct.pack("<f", x))[0]
                    for x in small if x is not None and x == x]
        for p in (1, 4):
            status, out, err = mpirun(program, p, "--json", small_nc + ":t")
            check(f"float P={p} status", status == 0, err[-1000:])
            if status == 0:
                check_run(f"float P={p}", json.loads(out), as_float, p,
                          (len(as_float), sum(x is None for x in small), 1))

        # 4. The text table says what the JSON says.
        status, out, err = mpirun(program, 3, example, "--grid", "64x120")
        check("text status", status == 0, err)
        status_j, doc, _ = mpirun(program, 3, "--json", example, "--grid",
                                  "64x120")
        for m in json.loads(doc)["methods"]:
            row = [line for line in out.splitlines()
                   if line.startswith(m["method"] + " ")]
            check("text row " + m["method"], len(row) == 1 and
                  m["hex"] in row[0] and row[0].split()[-1] == "3", row)

        # 4b. --timings: every process's memory and block, a time per
        # method (their sizes are the benchmark's business, not checked).
        status, doc, err = mpirun(program, 3, "--json", "--timings",
                                  ssh_nc + ":ssh")
        check("timings status", status == 0, err[-1000:])
        if status == 0:
            doc = json.loads(doc)
            t = doc["timings"]
            # A 1 x 3 grid of blocks of 64 x 40 values.
            check("timings blocks", t["block_bytes"] == [8 * 64 * 40] * 3,
                  t["block_bytes"])
            check("timings memory", len(t["peak_bytes"]) == 3 and all(
                p >= s > 0 for p, s in zip(t["peak_bytes"], t["start_bytes"])),
                t)
            check("timings per method", all(
                m["seconds"] >= m["own_part_seconds"] >= 0
                for m in doc["methods"]), doc["methods"])

        # 5. The failures, each with its status and message.
        bad = write_netcdf(folder, "bad", [
            ("double", "line", ("x",), [1.0, 2.0, 3.0], []),
            ("int", "count", ("y", "x"), [1, 2, 3, 4, 5, 6, 7, 8, 9], []),
            ("double", "small", ("y", "x"), [float(k) for k in range(9)],
             [])], [("y", 3), ("x", 3)])
        words = os.path.join(folder, "words.txt")
        with open(words, "w") as f:
            f.write("1.5 2.5 3.5 4.5\n5.5 six 7.5 8.5\n")
        # A block whose data fail their checksum: the last rows' chunk.
        chunked = write_netcdf(folder, "chunked", [
            ("double", "v", ("y", "x"), [k + 0.5 for k in range(40 * 50)],
             [("_Storage", '"chunked"'), ("_ChunkSizes", "10, 50"),
              ("_Fletcher32", '"true"')])], [("y", 40), ("x", 50)], "nc4")
        data = bytearray(open(chunked, "rb").read())
        at = data.find(struct.pack("<d", 1990.5))
        check("the chunk to spoil is found", at > 0)
        data[at:at + 8] = struct.pack("<d", 7.25)
        with open(chunked, "wb") as f:
            f.write(data)
        cases = [
            (3, [example, "--grid", "64x121"], 5,
             "holds 7,680 values, not the 7,744 of a 64 x 121 grid"),
            (2, [example, "--grid", "60x120"], 5,
             "holds more than the 60 x 120 values of the grid"),
            (4, [ssh_nc + ":ssh", "--grid", "120x64"], 5,
             "the grid 120x64 does not match the 64x120 variable"),
            (3, [ssh_nc + ":sst"], 4, "no variable 'sst'"),
            (3, [bad + ":line"], 4, "has 1 dimensions, not the 2 of a field"),
            (3, [bad + ":count"], 4, "is not a double or float variable"),
            (8, [bad + ":small"], 6,
             "8 processes make a 4 x 2 grid of blocks, the field is 3 x 3"),
            (4, [chunked + ":v"], 7,
             "process 2 of 4: cannot read its block (rows 21 to 40, "
             "columns 1 to 25)"),
            (3, [os.path.join(folder, "missing.nc") + ":ssh"], 3,
             "missing.nc: cannot be opened"),
            (2, [words, "--grid", "2x4"], 3,
             "value 6 (row 2, column 2)"),
            (2, [os.path.join(folder, "missing.txt"), "--grid", "2x4"], 3,
             "missing.txt: cannot be opened"),
            (2, [example], 2, "a text field needs --grid"),
            (2, [example, "--grid", "64by120"], 2, "--grid takes ROWSxCOLS"),
            (2, ["--jsn", example], 2, "unknown option '--jsn'"),
        ]
        for processes, args, status, message in cases:
            expect_failure(program, processes, args, status, message)

        # 6. The sweep script: the reproducible methods the same at every
        # P, MPI_SUM not.
        script = os.path.join(SOURCE, "scripts", "reproducibility-sweep.sh")
        p = subprocess.run(["bash", script, generated + ":h", "1", "2", "3",
                            "8"], stdout=subprocess.PIPE,
                           stderr=subprocess.PIPE, timeout=4 * TIMEOUT,
                           env=dict(mpi_environment(),
                                    SSHSUM_MPI=program))
        out = p.stdout.decode()
        check("sweep status", p.returncode == 0, p.stderr.decode()[-1500:])
        rows = {line.split()[0]: line.split() for line in out.splitlines()
                if line.split() and line.split()[0] in single}
        for name in REPRODUCIBLE:
            check("sweep " + name, rows.get(name, [None, None])[1] == "yes",
                  rows.get(name))
        check("sweep recursive", rows.get("recursive", [None, None])[1] ==
              "no", rows.get("recursive"))
    finally:
        shutil.rmtree(folder)
    for f in failures[:80]:
        print(f)
    print(f"global_sums_test: {'FAILED' if failures else 'ok'}"
          f" ({len(failures)} failures)")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
