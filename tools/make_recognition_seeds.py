#!/usr/bin/env python3
"""Writes the starting pages of the recognition fuzz target into tests/data/recognition-pages/: byte strings in
the form tools/RecognitionProbe.h reads (page size, resolution, staves, blobs, noise, then damage), each a page the
target and its bounded run in the tests (tests/recogbuild/RecognitionFuzzTest.cpp) start from. Run it again to
rebuild them.

usage: make_recognition_seeds.py [FOLDER]   (default: tests/data/recognition-pages beside this script's repository)
"""
import os
import struct
import sys

MAX_WIDTH, MAX_HEIGHT = 1600, 2100
RESOLUTIONS = [300, 150, 200, 400, 600, 100, 72, 1250, 0]


def size_byte(pixels, largest):
    return round((pixels - 64) * 255 / (largest - 64))


def page(width, height, dpi, staves=0, interline=20, thickness=2, slope=0, first=0, gap=0, left=0, right=0,
         bars=0, blobs=(), noise=0, noise_seed=0, damage=()):
    """The bytes of one page; `first`, `left` and `right` in pixels, `gap` the rows between one stave's bottom
    line and the next one's top line (at least four spacings), blobs as (kind, x, y, w, h) in pixels (kind: the low
    three bits what is drawn, 0x80 a stem up), damage as (fraction of the rows, flip)."""
    w = 64 + size_byte(width, MAX_WIDTH) * (MAX_WIDTH - 64) // 255
    h = 64 + size_byte(height, MAX_HEIGHT) * (MAX_HEIGHT - 64) // 255
    out = bytes([size_byte(width, MAX_WIDTH), size_byte(height, MAX_HEIGHT), RESOLUTIONS.index(dpi)])
    out += bytes([staves, interline - 5, thickness - 1, slope & 0xFF, first * 256 // h,
                  (gap - 4 * interline) if gap else 0, left * 512 // w, right * 512 // w, bars])
    out += bytes([len(blobs)])
    for kind, x, y, bw, bh in blobs:
        x16 = (x + w // 8) * 65536 // (w + w // 4)
        y16 = (y + h // 8) * 65536 // (h + h // 4)
        out += bytes([kind]) + struct.pack(">HH", min(x16, 65535), min(y16, 65535)) + bytes([bw - 2, bh - 2])
    out += bytes([noise]) + struct.pack(">H", noise_seed)
    for fraction, flip in damage:
        out += struct.pack(">H", int(fraction * 65535)) + bytes([flip])
    return out


def heads_on(staves, first, step, left, right, interline, per_stave=6, kind=1):
    """Stemmed heads spread over each stave, on lines and in spaces."""
    blobs = []
    for s in range(staves):
        top = first + s * step
        for i in range(per_stave):
            x = left + (right - left) * (i + 1) // (per_stave + 1)
            y = top + (i % 9) * interline // 2 - interline // 2
            blobs.append((kind | (0x80 if i % 2 else 0), x, y, interline + interline // 4, interline))
    return blobs


def seeds():
    cases = {}
    # Five level staves with stemmed heads and bar lines on a quarter of an A4 page at 300 dpi.
    step = 4 * 20 + 150
    heads = heads_on(5, 200, step, 100, 1140, 20)
    cases["staves-and-heads.bin"] = page(1240, 1754, 300, staves=5, first=200, gap=150, left=100, right=100,
                                         bars=4, blobs=heads)
    # The last stave's bottom line 12 rows above the page's bottom edge, with heads, blocks and stems below it
    # running off the page.
    edge = [(1, 300, 1730, 25, 20), (2, 420, 1736, 26, 30), (5, 520, 1720, 2, 40), (0, 640, 1738, 24, 30),
            (2, 760, 1690, 26, 30), (4, 880, 1734, 25, 24), (1 | 0x80, 1000, 1740, 25, 20)]
    first = 1754 - 12 - 80 - 2 * step
    cases["staves-at-the-bottom-edge.bin"] = page(1240, 1754, 300, staves=3, first=first, gap=150, left=100,
                                                  right=100, bars=4,
                                                  blobs=heads_on(3, first, step, 100, 1140, 20, 4) + edge)
    # Noise alone.
    cases["noise.bin"] = page(800, 1100, 300, noise=180, noise_seed=7)
    # Staves turned by about half a degree, with noise and beams, at 150 dpi.
    beams = [(3, 200 + 90 * i, 300 + 140 * (i % 4), 20, 6) for i in range(8)]
    cases["turned-staves-noise-beams.bin"] = page(1000, 1300, 150, staves=4, interline=10, thickness=1, slope=40,
                                                  first=150, gap=100, left=40, right=40, bars=3,
                                                  blobs=heads_on(4, 150, 140, 40, 960, 10, 5) + beams, noise=60,
                                                  noise_seed=3)
    # The first page with bytes of its rows flipped.
    cases["staves-and-heads-damaged.bin"] = cases["staves-and-heads.bin"] + b"".join(
        struct.pack(">H", k * 4099 % 65536) + bytes([0x5A ^ k]) for k in range(40))
    return cases


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "data", "recognition-pages")
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds().items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
