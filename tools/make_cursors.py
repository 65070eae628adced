#!/usr/bin/env python3
"""Draws the program's mouse cursors (resources/cursors/*/<id>.png), 32 x 32 pixels, black with a white edge.

program/<id>.png are the program's own cursors (controller pencil, hidden symbols, delete, zoom, paste, select,
nudge, hand, the page drawing tools); tools/<id>.png are the tool cursors, named by the tool's command id plus the offsets the palette
set adds (512 delete by group, 2048 stem down, 768/832/896 right/middle/left beam end). The hot spot of each
cursor is written into the PNG as a text chunk "hotspot" holding "x,y".
Run from the repository root: python3 tools/make_cursors.py
"""
import math
import os
import struct
import zlib

SIZE = 32
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "cursors")


# Shapes: predicates over pixel centres.
def line(x0, y0, x1, y1, width):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        length = dx * dx + dy * dy
        t = 0.0 if length == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= (width / 2.0) ** 2
    return inside


def ellipse(cx, cy, rx, ry, angle=0.0, ring=None):
    c, s = math.cos(math.radians(angle)), math.sin(math.radians(angle))
    def value(x, y, shrink):
        u = ((x - cx) * c + (y - cy) * s) / (rx - shrink)
        v = (-(x - cx) * s + (y - cy) * c) / (ry - shrink)
        return u * u + v * v
    def inside(x, y):
        if value(x, y, 0) > 1.0:
            return False
        return ring is None or value(x, y, ring) > 1.0
    return inside


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def polyline(points, width):
    parts = [line(a[0], a[1], b[0], b[1], width) for a, b in zip(points, points[1:])]
    return lambda x, y: any(p(x, y) for p in parts)


def png(shapes, hotspot):
    ink = [[any(s(x + 0.5, y + 0.5) for s in shapes) for x in range(SIZE)] for y in range(SIZE)]
    rows = b""
    for y in range(SIZE):
        rows += b"\0"
        for x in range(SIZE):
            if ink[y][x]:
                rows += b"\0\0\0\xff"
            elif any(ink[yy][xx] for yy in range(max(0, y - 1), min(SIZE, y + 2))
                     for xx in range(max(0, x - 1), min(SIZE, x + 2))):
                rows += b"\xff\xff\xff\xff"
            else:
                rows += b"\0\0\0\0"
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    text = b"hotspot\0" + ("%d,%d" % hotspot).encode()
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"tEXt", text)
            + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def write(folder, ident, shapes, hotspot):
    path = os.path.join(ROOT, folder, "%d.png" % ident)
    with open(path, "wb") as out:
        out.write(png(shapes, hotspot))


ARROW = polygon([(1, 1), (1, 18), (5, 14), (8, 21), (11, 20), (8, 13), (13, 13)])


def hand(closed):
    palm = ellipse(16, 21, 7, 7)
    if closed:
        knuckles = [ellipse(10 + 4 * i, 14, 2.2, 2.5) for i in range(4)]
        return [palm, rect(9, 14, 23, 22)] + knuckles
    fingers = [line(10 + 4 * i, 20, 10 + 4 * i, 5 + abs(i - 1.5) * 2, 3) for i in range(4)]
    return [palm] + fingers + [line(10, 22, 4, 15, 3)]


def program_cursors():
    write("program", 221, [line(25, 3, 8, 20, 5), polygon([(5, 18), (10, 23), (2, 29)])], (2, 29))
    write("program", 20607, [ARROW] + [rect(16 + 4 * i, 17, 17 + 4 * i, 18) for i in range(3)]
          + [rect(16 + 4 * i, 28, 17 + 4 * i, 29) for i in range(3)]
          + [rect(16, 21 + 4 * i, 17, 22 + 4 * i) for i in range(2)]
          + [rect(27, 21 + 4 * i, 28, 22 + 4 * i) for i in range(2)], (1, 1))
    write("program", 20602, [ARROW, line(17, 17, 28, 28, 3), line(28, 17, 17, 28, 3)], (1, 1))
    write("program", 20603, [ellipse(12, 12, 9, 9, ring=2.5), line(18, 18, 28, 28, 5)], (12, 12))
    write("program", 165, [ARROW, rect(16, 16, 29, 30), rect(20, 14, 25, 17)], (1, 1))
    write("program", 19353, [rect(15, 2, 16, 12), rect(15, 19, 16, 29), rect(2, 15, 12, 16), rect(19, 15, 29, 16)],
          (15, 15))
    arrows = []
    for dx, dy in ((0, -1), (0, 1), (-1, 0), (1, 0)):
        tip = (15.5 + 13 * dx, 15.5 + 13 * dy)
        base = (15.5 + 8 * dx, 15.5 + 8 * dy)
        side = (4 * dy, 4 * dx)
        arrows.append(polygon([tip, (base[0] + side[0], base[1] + side[1]), (base[0] - side[0], base[1] - side[1])]))
    write("program", 212, arrows + [line(15.5, 6, 15.5, 25, 2), line(6, 15.5, 25, 15.5, 2)], (15, 15))
    write("program", 342, hand(False), (15, 15))
    write("program", 343, hand(True), (15, 15))
    # The drawing tools of page images (line, brush, deskew): a cross with an open centre, hot spot in the middle.
    write("program", 292, [rect(15, 2, 16, 11), rect(15, 20, 16, 29), rect(2, 15, 11, 16), rect(20, 15, 29, 16),
                           ellipse(15.5, 15.5, 3, 3, ring=1.2)], (15, 15))


DELETE_MARK = [line(23, 2, 29, 8, 2), line(29, 2, 23, 8, 2)]


def note(duration, down, beam):
    """A note of duration code 0 (2/1) .. 8 (1/128); beam 0 none, 1 right end, 2 middle, 3 left end."""
    head = (15, 8) if down else (11, 23)
    stem_x = 10.5 if down else 15.5
    shapes = [ellipse(head[0], head[1], 4.5, 3.3, -20, ring=1.3 if duration <= 2 else None)]
    if duration == 0:
        shapes += [rect(head[0] - 6, head[1] - 4, head[0] - 6, head[1] + 4),
                   rect(head[0] + 6, head[1] - 4, head[0] + 6, head[1] + 4)]
    if duration >= 2:
        end = 29 if down else 3
        shapes.append(line(stem_x, head[1], stem_x, end, 1.6))
        flags = max(0, duration - 3)
        sign = -1 if down else 1
        for k in range(flags):
            y = end + sign * 4 * k
            if beam == 0:
                shapes.append(line(stem_x, y, stem_x + 6, y + sign * 6, 2))
            else:
                left = stem_x - 9 if beam in (1, 2) else stem_x
                right = stem_x + 9 if beam in (2, 3) else stem_x
                shapes.append(line(left, y + sign, right, y + sign, 2.4))
    return shapes, head


def rest(duration):
    if duration == 0:
        return [rect(12, 9, 18, 21)]
    if duration == 1:
        return [rect(7, 12, 23, 12), rect(11, 13, 19, 17)]
    if duration == 2:
        return [rect(7, 18, 23, 18), rect(11, 13, 19, 17)]
    if duration == 3:
        return [polyline([(12, 5), (17, 11), (13, 16), (18, 22), (13, 21), (15, 27)], 2.5)]
    shapes = [line(19, 6, 13, 27, 1.6)]
    for k in range(duration - 3):
        y = 7 + 4 * k
        shapes += [ellipse(14, y + 1, 2.2, 2.2), line(14, y + 3, 19 - 0.3 * k * 4 / 4, y + 1, 1.5)]
    return shapes


def tool_cursors():
    for duration in range(9):
        for down in (False, True):
            if down and duration < 2:
                continue
            for beam in range(4) if duration >= 4 else (0,):
                shapes, head = note(duration, down, beam)
                ident = 16400 + duration + (2048 if down else 0) + (0, 768, 832, 896)[beam]
                write("tools", ident, shapes, head)
                write("tools", ident + 512, shapes + DELETE_MARK, head)
        write("tools", 16422 + duration, rest(duration), (15, 15))
        write("tools", 16422 + duration + 512, rest(duration) + DELETE_MARK, (15, 15))
    for dots, ident in ((1, 16432), (2, 16433)):
        shapes = [ellipse(15 + 6 * i, 15, 2.6, 2.6) for i in range(dots)]
        write("tools", ident, shapes, (15, 15))
        write("tools", ident + 512, shapes + DELETE_MARK, (15, 15))


if __name__ == "__main__":
    program_cursors()
    tool_cursors()
