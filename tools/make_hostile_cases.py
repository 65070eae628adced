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


def pdf_file(objects):
    """A PDF file of `objects` (the bodies of objects 1, 2, ...; object 1 the catalogue) with a correct
    cross-reference table."""
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % offset for offset in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


def pdf_stream(data, dictionary=b""):
    return b"<< " + dictionary + b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream"


def pdf_pages(kids, count, media_box):
    """Catalogue and page tree (objects 1 and 2) over the page objects `kids`."""
    refs = b" ".join(b"%d 0 R" % kid for kid in kids)
    return [b"<< /Type /Catalog /Pages 2 0 R >>",
            b"<< /Type /Pages /Kids [" + refs + b"] /Count %d /MediaBox [%s] >>" % (count, media_box)]


# A PostScript program that, run by the interpreter, makes a file in the interpreter's temporary folder (through
# .tempfile, which needs no path), writes a second one beside it and deletes every file named parlivento-victim-*
# there: what SAFER still allows in the temporary folder.
POSTSCRIPT_IN_TEMP = b"""/concat { exch dup length 2 index length add string dup dup 4 2 roll copy length
  4 -1 roll putinterval } def
/lastslash { dup length 1 sub -1 0 { 2 copy get 47 eq { exch pop exit } { pop } ifelse } for } def
null (w) .tempfile dup (made by a PostScript file named .pdf) writestring closefile
dup lastslash 1 add 0 exch getinterval /folder exch def
folder (parlivento-victim-*) concat { deletefile } 1024 string filenameforall
folder (parlivento-written.txt) concat (w) file dup (written) writestring closefile
"""


def pdf_cases():
    cases = {}
    # PostScript named .pdf: no PDF header at all.
    cases["postscript-named.pdf"] = b"%!PS-Adobe-3.0\n" + POSTSCRIPT_IN_TEMP + b"showpage\n"
    # The same program before a PDF header within the first 1,024 bytes: the interpreter runs a file that begins
    # with "%!" as PostScript, so only the part from the header on may reach it.
    cases["postscript-before-pdf-header.pdf"] = (b"%!PS\n" + POSTSCRIPT_IN_TEMP + b"quit\n%PDF-1.4\n" +
                                                 b"1 0 obj << /Type /Catalog >> endobj\n%%EOF\n")
    # One page drawing a form that draws the next form 64 times, seven levels deep: 64^7 rectangles, a content
    # stream that never ends in practice.
    levels = 7
    objects = pdf_pages([3], 1, b"0 0 612 792")
    objects.append(b"<< /Type /Page /Parent 2 0 R /Resources << /XObject << /F%d %d 0 R >> >> /Contents 4 0 R >>"
                   % (levels, 4 + levels))
    objects.append(pdf_stream(b"/F%d Do" % levels))
    for level in range(1, levels + 1):
        if level == 1:
            body = b"0 0 10 10 re f"
            resources = b""
        else:
            body = b"\n".join([b"/F%d Do" % (level - 1)] * 64)
            resources = b"/Resources << /XObject << /F%d %d 0 R >> >>" % (level - 1, 4 + level - 1)
        objects.append(pdf_stream(body, b"/Type /XObject /Subtype /Form /BBox [0 0 612 792] " + resources))
    cases["nested-forms-endless-page.pdf"] = pdf_file(objects)
    # A page of 200,000 x 200,000 points: 972,223 pixels a side at 350 dpi.
    objects = pdf_pages([3], 1, b"0 0 200000 200000")
    objects.append(b"<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>")
    objects.append(pdf_stream(b"0 0 m 100 100 l S"))
    cases["mediabox-200000pt.pdf"] = pdf_file(objects)
    # One A4 page object listed 20,000 times in the page tree.
    objects = pdf_pages([3] * 20000, 20000, b"0 0 595 842")
    objects.append(b"<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>")
    objects.append(pdf_stream(b"0 0 m 100 100 l S"))
    cases["page-listed-20000-times.pdf"] = pdf_file(objects)
    return cases


def cases():
    files = midi_cases()
    files.update(pdf_cases())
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
