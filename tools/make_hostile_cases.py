#!/usr/bin/env python3
"""Writes the small hostile input files of tests/data/hostile/: files whose headers claim far more than they hold
(track counts, page sizes, colour counts, far times), each a case the readers must refuse with a message or read
in well under a second. tests/data/hostile/README.md describes every file; run this again to rebuild them.

usage: make_hostile_cases.py [FOLDER]   (default: tests/data/hostile beside this script's repository)
"""
import os
import struct
import sys


def varlen(value):
    groups = [value & 0x7F]
    value >>= 7
    while value:
        groups.append((value & 0x7F) | 0x80)
        value >>= 7
    return bytes(reversed(groups))


def mthd(fmt, tracks, division):
    return b"MThd" + struct.pack(">IHHH", 6, fmt, tracks, division)


def mtrk(body):
    return b"MTrk" + struct.pack(">I", len(body)) + body


END = b"\xff\x2f\x00"


def midi_cases():
    cases = {}
    # Format 2 with 65,535 tracks announced and not one track chunk.
    cases["format2-65535-tracks-no-chunks.mid"] = mthd(2, 65535, 96)
    # Format 2 with 4,096 tracks, each present and empty: a part each, made in linear time.
    cases["format2-4096-empty-tracks.mid"] = mthd(2, 4096, 96) + mtrk(b"\x00" + END) * 4096
    # One note-on about 19,999 measures of 4/4 at 96 ticks a quarter away: 20,000 systems would be needed.
    far = 19999 * 4 * 96
    cases["far-note-one-track.mid"] = mthd(0, 1, 96) + mtrk(varlen(far) + b"\x90\x3c\x40" + b"\x00" + END)
    # 199 empty tracks, then one with a single note far in time.
    empty = mtrk(b"\x00" + END)
    cases["far-note-after-199-tracks.mid"] = (mthd(1, 200, 96) + empty * 199 +
                                              mtrk(varlen(far) + b"\x90\x3c\x40" + b"\x60\x80\x3c\x40" + b"\x00" + END))
    # 20,000 controller events at one tick (running status).
    body = b"\x00\xb0\x07\x40" + b"\x00\x07\x40" * 19999 + b"\x00" + END
    cases["20000-events-at-one-tick.mid"] = mthd(0, 1, 96) + mtrk(body)
    # 8 measures of 3,840 pitch-bend events each, one every tick (4/4 at 960 ticks a quarter).
    body = b"\x00\xe0\x00\x40" + b"".join(b"\x01" + bytes([i & 0x7F, 0x40]) for i in range(1, 8 * 3840)) + b"\x00" + END
    cases["pitch-bends-every-tick.mid"] = mthd(0, 1, 960) + mtrk(body)
    # 128 notes held over 19,000 measures.
    held = 19000 * 4 * 96
    body = b"".join(b"\x00\x90" + bytes([k, 0x40]) if k == 0 else b"\x00" + bytes([k, 0x40]) for k in range(128))
    body += varlen(held) + b"\x80\x00\x40" + b"".join(b"\x00" + bytes([k, 0x40]) for k in range(1, 128))
    cases["128-notes-held-19000-measures.mid"] = mthd(0, 1, 96) + mtrk(body + b"\x00" + END)
    # A note whose off lies beyond the last system a part may get.
    body = b"\x00\x90\x3c\x40" + varlen(0x0FFFFFFF) + b"\x80\x3c\x40\x00" + END
    cases["note-off-beyond-every-system.mid"] = mthd(0, 1, 96) + mtrk(body)
    # A track chunk whose length runs past the end of the file.
    cases["track-length-past-end.mid"] = mthd(0, 1, 96) + b"MTrk" + struct.pack(">I", 0x7FFFFFF0) + b"\x00\x90\x3c\x40"
    # A format-1 header announcing 3 tracks with only one present.
    cases["format1-3-tracks-1-chunk.mid"] = mthd(1, 3, 96) + mtrk(b"\x00\x90\x3c\x40\x60\x80\x3c\x40\x00" + END)
    return cases


def tiff_packbits_huge_pages(pages=3, width=8192, height=1048576):
    """A little-endian TIFF of `pages` bilevel PackBits pages each claiming width x height pixels in one strip of
    16 bytes."""
    entries = 10
    ifd_size = 2 + entries * 12 + 4
    strip = b"\xf1\x00" * 8  # runs of 16 white bytes
    out = bytearray(b"II*\x00" + struct.pack("<I", 8))
    offsets = []
    pos = 8
    for _ in range(pages):
        offsets.append(pos)
        pos += ifd_size + len(strip)
    for p in range(pages):
        ifd = offsets[p]
        strip_at = ifd + ifd_size
        nxt = offsets[p + 1] if p + 1 < pages else 0

        def entry(tag, kind, count, value):
            return struct.pack("<HHII", tag, kind, count, value)
        out += struct.pack("<H", entries)
        out += entry(256, 4, 1, width)          # ImageWidth
        out += entry(257, 4, 1, height)         # ImageLength
        out += entry(258, 3, 1, 1)              # BitsPerSample
        out += entry(259, 3, 1, 32773)          # Compression: PackBits
        out += entry(262, 3, 1, 0)              # Photometric: white is zero
        out += entry(273, 4, 1, strip_at)       # StripOffsets
        out += entry(277, 3, 1, 1)              # SamplesPerPixel
        out += entry(278, 4, 1, height)         # RowsPerStrip
        out += entry(279, 4, 1, len(strip))     # StripByteCounts
        out += entry(284, 3, 1, 1)              # PlanarConfiguration
        out += struct.pack("<I", nxt)
        out += strip
    return bytes(out)


def tiff_strips_past_end(width=64, height=64, rows_per_strip=8):
    """An uncompressed bilevel page of 8 strips whose last 6 lie past the end of the file."""
    strips = height // rows_per_strip
    entries = 10
    ifd_size = 2 + entries * 12 + 4
    row_bytes = width // 8
    strip_len = row_bytes * rows_per_strip
    tables_at = 8 + ifd_size
    offsets_at = tables_at
    counts_at = tables_at + 4 * strips
    data_at = counts_at + 4 * strips
    offs = [data_at + i * strip_len for i in range(strips)]
    offs = offs[:2] + [0x7FFF0000 + i * strip_len for i in range(strips - 2)]
    out = bytearray(b"II*\x00" + struct.pack("<I", 8))

    def entry(tag, kind, count, value):
        return struct.pack("<HHII", tag, kind, count, value)
    out += struct.pack("<H", entries)
    out += entry(256, 4, 1, width)
    out += entry(257, 4, 1, height)
    out += entry(258, 3, 1, 1)
    out += entry(259, 3, 1, 1)
    out += entry(262, 3, 1, 0)
    out += entry(273, 4, strips, offsets_at)
    out += entry(277, 3, 1, 1)
    out += entry(278, 4, 1, rows_per_strip)
    out += entry(279, 4, strips, counts_at)
    out += entry(284, 3, 1, 1)
    out += struct.pack("<I", 0)
    out += b"".join(struct.pack("<I", o) for o in offs)
    out += b"".join(struct.pack("<I", strip_len) for _ in range(strips))
    out += b"\xaa" * (2 * strip_len)
    return bytes(out)


def packed_dib(bit_count, colours_used, width=8, height=2, extra=b""):
    stride = (width * bit_count + 31) // 32 * 4
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bit_count, 0, stride * height, 7874, 7874,
                         colours_used, 0)
    return header + extra + b"\x55" * (stride * height)


def cases():
    files = midi_cases()
    files["packbits-three-huge-pages.tif"] = tiff_packbits_huge_pages()
    files["strips-past-end.tif"] = tiff_strips_past_end()
    files["dib-colour-count-negative.dib"] = packed_dib(1, 0x80000000)
    files["dib-colour-count-above-depth.dib"] = packed_dib(1, 3, extra=b"\x00" * 12)
    return files


def main(argv):
    if len(argv) > 2 or (len(argv) == 2 and argv[1].startswith("-")):
        sys.stderr.write(__doc__.strip().splitlines()[-1] + "\n")
        return 2
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = argv[1] if len(argv) == 2 else os.path.join(root, "tests", "data", "hostile")
    os.makedirs(folder, exist_ok=True)
    for name, data in sorted(cases().items()):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
