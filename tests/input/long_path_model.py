"""An exact-integer model of the decimal conversion's long path, written
apart from the C++ code: the 64-bit powers come from Fraction arithmetic,
every rounding is done on exact rationals. The token's digits, D, M and t
come from the corpus classifier (tests/data/classify.py).

Usage (prints each token and its hex bits; "special" for tokens that do not
take the long path):
  python3 long_path_model.py TOKEN...
  python3 long_path_model.py -f FILE     tokens one per line, e.g.
      python3 tests/input/long_path_model.py -f tests/data/long_path_tokens.txt
"""
import os
import sys, struct
from fractions import Fraction
for folder in ('data', 'support'):
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                    os.pardir, folder))
import classify
from exact_rounding import round_significand

def round64(x):  # Fraction -> (sig, exp) nearest 64-bit, ties even
    n, e = round_significand(x, 64)
    if n == 1 << 64: n >>= 1; e += 1
    return n, e

FINE = {k: round64(Fraction(10)**k) for k in range(-47, 48)}
CP = [27, 55, 77, 105, 133, 161, 188, 214, 242, 269, 297, 320, 345]
CN = [53, 81, 104, 132, 157, 184, 210, 233, 261, 289, 314, 342, 367, 395]
def cut65(v, e):  # v integer > 64 bits -> top 64 + 65th bit
    L = v.bit_length(); s = L - 64
    top = (v >> s) + ((v >> (s - 1)) & 1)
    if top == 1 << 64: top >>= 1; s += 1
    return top, e + s
def power(t):
    if -47 <= t <= 47: return FINE[t]
    if t > 0:
        P = max(p for p in CP if p <= t); a = round64(Fraction(10)**P); b = FINE[t - P]
    else:
        P = min(p for p in CN if p >= -t); a = round64(Fraction(10)**-P); b = FINE[P + t]
    return cut65(a[0]*b[0], a[1]+b[1])
def to_double(y, e, sticky):  # exact y*2^e -> bits
    if y == 0: return 0
    # find binade
    ex = y.bit_length() - 1 + e
    q = max(ex, -1022) - 52  # ulp exponent
    v = Fraction(y) * Fraction(2)**(e - q)
    n, r = divmod(v.numerator, v.denominator)
    half = Fraction(r, v.denominator)
    if half > Fraction(1, 2) or (half == Fraction(1, 2) and (sticky or n & 1)): n += 1
    # sticky only matters when exactly half
    val = Fraction(n) * Fraction(2)**q
    if val >= Fraction(2)**1024: return 0x7FF0000000000000
    return struct.unpack('<Q', struct.pack('<d', float(val)))[0]
def long_path(tok):
    r = classify.parse(tok)
    M, t, dropped = r['M'], r['t'], r['dropped']
    if t == 0: return to_double(M, 0, dropped)
    if M.bit_length() > 64: m, em = cut65(M, 0)
    else: m, em = M, 0
    p, ep = power(t)
    return to_double(m * p, em + ep, dropped)
def tokens(args):
    if len(args) == 2 and args[0] == '-f':
        with open(args[1], encoding='ascii') as f:
            return [line.strip() for line in f if line.strip()]
    if not args or args[0] == '-f':
        sys.exit(__doc__)
    return args
if __name__ == '__main__':
    for tok in tokens(sys.argv[1:]):
        r = classify.parse(tok)
        if r is None or r['kind'] != 'long':
            print(tok, 'special'); continue
        print(tok, '%016X' % long_path(tok))
