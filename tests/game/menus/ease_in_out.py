# The menus' ease curve with every intermediate value rounded to a 32-bit float, as the game
# computes it: one line "p t value" per case, the value printed so that it reads back exactly.
import math
import struct
import sys


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def ease(t, p):
    t = f32(t)
    if t <= 0.0:
        return 0.0
    if t >= 1.0:
        return 1.0
    if t < 0.5:
        base = f32(2.0 * t)
        inner = f32(math.pow(base, p))
        outer = f32(math.pow(2.0, inner))
        return f32(f32(outer - 1.0) / 2.0)
    base = f32(2.0 - f32(2.0 * t))
    inner = f32(math.pow(base, p))
    outer = f32(math.pow(2.0, inner))
    return f32(1.0 - f32(f32(outer - 1.0) / 2.0))


for p in (3.0, 4.0):
    for t in [float(a) for a in sys.argv[1:]]:
        print("%g %.9g %.9g" % (p, f32(t), ease(t, p)))
