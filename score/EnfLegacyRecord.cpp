/*
 * Decodes one record of an old ENF file into the fields of CEnfLegacyRecord. The header gives the
 * tag, and the body is then read by a branch on that tag, with the file version deciding which
 * bytes are present and how wide they are. No record length is read here, so bytes that are not
 * kept must still be skipped exactly, or the next record would start at the wrong place.
 * Coordinates pass through the page resolution into page units as they are read. Slurs and ties of
 * the oldest files get their inner curve points computed once the stored points are in.
 */
#include "score/EnfLegacyRecord.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/TypeTags.h"
#include "core/EnfStream.h"

namespace {

constexpr std::int64_t kUnitsPerInch = 9144;

// A length in dots of the page's resolution, in page units, truncated toward zero.
std::int32_t Convert(std::int32_t dots, std::int32_t resolution)
{
    // At 300 dots per inch, 100 dots give 914400 / 300 = 3048 units, and -1 dot gives -30, not
    // -31. The resolution must not be 0.
    return static_cast<std::int32_t>(std::int64_t(dots) * kUnitsPerInch / resolution);
}

std::int32_t ReadSigned16(CEnfReader& stream)
{
    // The cast brings back the sign: 0xFFFF becomes -1.
    return static_cast<std::int16_t>(stream.ReadU16());
}

std::int32_t ReadLength(CEnfReader& stream, std::int32_t resolution)
{
    return Convert(ReadSigned16(stream), resolution);
}

void Skip(CEnfReader& stream, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        stream.ReadU8();
}

template <std::size_t N> void ReadText(CEnfReader& stream, std::array<char, N>& field)
{
    // Clearing first leaves zeros behind a text shorter than the field.
    field.fill('\0');
    stream.ReadBytesPrefixed(field.data(), N);
}

// The nearest integer with halves going up for v >= 0, v truncated toward zero below 0: the rounding of the
// program that wrote these files.
std::int32_t RoundOld(double v)
{
    // 2.5 gives 3, while -2.5 and -2.7 both give -2.
    return static_cast<std::int32_t>(v >= 0 ? std::floor(v + 0.5) : std::trunc(v));
}

bool IsOneOf(std::uint32_t tag, std::initializer_list<std::uint32_t> tags)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

} // namespace

std::uint8_t CEnfLegacyRecord::Read(CEnfReader& stream, std::uint16_t version, std::int32_t resolution)
{
    // The header has to come first, because the body branches on the tag it sets.
    ReadHeader(stream, version, resolution);
    ReadBody(stream, version, resolution);
    return count;
}

void CEnfLegacyRecord::ReadHeader(CEnfReader& stream, std::uint16_t version, std::int32_t resolution)
{
    tag = stream.ReadU32();
    // Before version 285 the header has no flags byte, so such a record is never hidden, and the
    // top bit of the count byte is masked off.
    if (version < 285) {
        count = stream.ReadU8() & 0x7F;
        flags = 0;
        offset = stream.ReadU8();
    } else {
        count = stream.ReadU8();
        flags = stream.ReadU8();
        offset = ReadLength(stream, resolution);
    }
    // Tags ending in '~' or '^' store no rectangle; reading one would eat the first eight bytes of
    // the body.
    const char last = static_cast<char>(tag & 0xFF);
    if (last == '~' || last == '^')
        return;
    x1 = ReadLength(stream, resolution);
    y1 = ReadLength(stream, resolution);
    x2 = ReadLength(stream, resolution);
    y2 = ReadLength(stream, resolution);
}

void CEnfLegacyRecord::ReadBody(CEnfReader& stream, std::uint16_t version, std::int32_t resolution)
{
    // Before version 291 this reads nothing and sets -1, which the conversion's Voice passes on
    // unchanged.
    const auto readVoice = [&] { voice = version >= 291 ? ReadSigned16(stream) : -1; };

    // Nothing but the voice is kept of these kinds. A "cre^" takes 6 + 1 = 7 bytes in version 277
    // and 6 + 2 + 2 + 2 = 12 in version 299, the last two being the voice.
    if (IsOneOf(tag, { MakeTag("acc^"), MakeTag("all^"), MakeTag("cre^"), MakeTag("rit^") })) {
        Skip(stream, 6);
        if (version < 278)
            Skip(stream, 1);
        if (version >= 284)
            Skip(stream, 2);
        if ((tag == MakeTag("cre^") || tag == MakeTag("acc^")) && version >= 290)
            Skip(stream, 2);
        if (tag == MakeTag("rit^") && version >= 297)
            Skip(stream, 2);
        if (tag == MakeTag("cre^") || tag == MakeTag("all^"))
            readVoice();
    } else if (IsOneOf(tag, { MakeTag("acct"), MakeTag("all8"), MakeTag("cres"), MakeTag("ritt") })) {
        link = stream.ReadU16();
        value = stream.ReadU16();
        // The wider form from version 278 can hold values above 255, such as the 4096 that the
        // conversion tests for in "all8".
        kind = version < 278 ? stream.ReadU8() : stream.ReadU16();
        if ((tag == MakeTag("cres") || tag == MakeTag("acct")) && version >= 290)
            Skip(stream, 2);
        if (tag == MakeTag("ritt") && version >= 297)
            Skip(stream, 2);
        if (tag == MakeTag("cres") || tag == MakeTag("all8"))
            readVoice();
    } else if (tag == MakeTag("arpg")) {
        link = stream.ReadU16();
        Skip(stream, 2);
        flag = stream.ReadU8();
        if (version >= 299)
            direction = stream.ReadU8();
    } else if (tag == MakeTag("barl")) {
        Skip(stream, 4);
        kind = stream.ReadU8();
        Skip(stream, 1);
        ending = stream.ReadU8();
        number = stream.ReadU8();
    } else if (tag == MakeTag("beam") || tag == MakeTag("bea~")) {
        link = stream.ReadU16();
        Skip(stream, 2);
        if (tag == MakeTag("beam") && version >= 280) {
            // These lengths are read unsigned, unlike those that go through ReadLength.
            lengths[0] = Convert(stream.ReadU16(), resolution);
            lengths[1] = Convert(stream.ReadU16(), resolution);
        }
    } else if (IsOneOf(tag, { MakeTag("bowg"), MakeTag("brth"), MakeTag("fing"), MakeTag("pedl") })) {
        kind = stream.ReadU8();
    } else if (IsOneOf(tag, { MakeTag("clef"), MakeTag("repe"), MakeTag("dyns") })) {
        kind = stream.ReadU8();
        Skip(stream, 1);
    } else if (tag == MakeTag("dyn-") || tag == MakeTag("tri-")) {
        Skip(stream, 3);
        if (tag == MakeTag("dyn-") && version >= 290)
            Skip(stream, 1);
        readVoice();
    } else if (tag == MakeTag("dyna") || tag == MakeTag("tril")) {
        link = stream.ReadU16();
        kind = stream.ReadU8();
        // The extra byte came at different versions: 290 for "dyna", 292 for "tril".
        if (version >= (tag == MakeTag("dyna") ? 290 : 292))
            Skip(stream, 1);
        readVoice();
    } else if (tag == MakeTag("grcn") || tag == MakeTag("vrte")) {
        Skip(stream, 6);
        // In older files the offset stays 0, so HasLyrics answers false.
        if (version >= 266)
            textOffset = stream.ReadU16();
    } else if (tag == MakeTag("guch")) {
        chord.root = stream.ReadU8();
        chord.bass = stream.ReadU8();
        ReadText(stream, chord.kind);
        ReadText(stream, chord.extension);
        ReadText(stream, chord.added);
        chord.stringsAndFrets = stream.ReadU8();
        chord.firstFret = stream.ReadU8();
        // A nibble gives at most 15 strings, which the 16 entries hold. A byte 0x65 means 6
        // strings and 5 frets.
        const int strings = chord.stringsAndFrets >> 4;
        for (int i = 0; i < strings; ++i)
            chord.strings[static_cast<std::size_t>(i)] = stream.ReadU16();
    } else if (tag == MakeTag("kysg")) {
        Skip(stream, 4);
        kind = stream.ReadU8();
        number = stream.ReadU8();
        Skip(stream, 1);
    } else if (tag == MakeTag("not~")) {
        Skip(stream, 1);
        step = stream.ReadU8();
        Skip(stream, 2);
        accidental = stream.ReadU8();
        Skip(stream, version < 290 ? 1 : 2);
        if (version >= 274)
            Skip(stream, 2);
    } else if (tag == MakeTag("ped^") || tag == MakeTag("ped~")) {
        // Before version 275 the fields come in another order and the count is one byte. The tag
        // is also set to "ped^", so that an old "ped~" reaches ConvertPedal too.
        if (version < 275) {
            link = stream.ReadU16();
            number = stream.ReadU8();
            kind = stream.ReadU8();
            x = ReadLength(stream, resolution);
            tag = MakeTag("ped^");
        } else {
            x = ReadLength(stream, resolution);
            link = stream.ReadU16();
            number = stream.ReadU16();
            kind = stream.ReadU8();
        }
    } else if (tag == MakeTag("pedd")) {
        link = stream.ReadU16();
        value = version < 275 ? stream.ReadU8() : stream.ReadU16();
        kind = stream.ReadU8();
    } else if (tag == MakeTag("rep-") || tag == MakeTag("rept")) {
        Skip(stream, 3);
    } else if (IsOneOf(tag, { MakeTag("slur"), MakeTag("slu-"), MakeTag("tieb"), MakeTag("tie-") })) {
        const bool slur = tag == MakeTag("slur") || tag == MakeTag("slu-");
        link = stream.ReadU16();
        Skip(stream, 1);
        for (Point& point : points) {
            point.x = ReadLength(stream, resolution);
            point.y = ReadLength(stream, resolution);
        }
        Skip(stream, 4);
        // Slurs store a voice from version 291, ties from 294.
        if (version >= (slur ? 291 : 294))
            voice = ReadSigned16(stream);
        else
            voice = -1;
        // This needs the end points just read and y1 from the header.
        if (version < 266)
            ComputeArcControls();
        if (slur && version >= 295)
            Skip(stream, 1);
    } else if (tag == MakeTag("stem")) {
        duration = stream.ReadU8();
        dots = stream.ReadU8();
        stemKind = stream.ReadU8();
        voice = stream.ReadU8();
        Skip(stream, 1);
        articulationA = stream.ReadU8();
        // Older files leave the other mark bytes at 0, so their stems get no fermata and only the
        // marks of articulationA.
        if (version >= 273) {
            articulationB = stream.ReadU8();
            articulationB2 = stream.ReadU8();
            articulationC = stream.ReadU8();
            flagByte = stream.ReadU8();
            countByte = stream.ReadU8();
            if (version >= 289)
                Skip(stream, 3);
        } else {
            Skip(stream, 2);
        }
        Skip(stream, 1);
        if (version >= 293)
            Skip(stream, 1);
        if (version >= 296)
            Skip(stream, 4);
    } else if (tag == MakeTag("temk")) {
        const std::uint16_t unit = stream.ReadU16();
        // 0x0104 means unit 4 with one dot.
        beatUnit = unit & 0xFF;
        beatDots = unit >> 8;
        beatsPerMinute = stream.ReadU16();
    } else if (tag == MakeTag("temp")) {
        kind = stream.ReadU8();
        Skip(stream, 1);
        if (version >= 290)
            Skip(stream, 4);
    } else if (tag == MakeTag("text")) {
        textOffset = stream.ReadU16();
        Skip(stream, 2);
    } else if (tag == MakeTag("tmsg")) {
        Skip(stream, 2);
        numerator = stream.ReadU8();
        denominator = stream.ReadU8();
    } else if (tag == MakeTag("tupl")) {
        link = stream.ReadU16();
        Skip(stream, 2);
        if (version >= 280)
            Skip(stream, 4);
        number = stream.ReadU8();
        inTimeOf = stream.ReadU8();
        Skip(stream, 4);
    } else if (tag == MakeTag("tup~")) {
        link = stream.ReadU16();
        Skip(stream, 6);
    }
    // "sbeg", "send" and every other tag have no body.
}

bool CEnfLegacyRecord::HasText() const
{
    return tag == MakeTag("text");
}

bool CEnfLegacyRecord::HasLyrics() const
{
    return (tag == MakeTag("vrte") || tag == MakeTag("grcn")) && textOffset != 0;
}

// Builds both inner points by moving from each end point a fraction t toward an apex beside the
// middle of the chord. For a tie from (0, 0) to (1000, 0) with y1 = 0 the apex is (500, 400) and t
// is about 0.118, giving the inner points (58, 47) and (941, 47).
void CEnfLegacyRecord::ComputeArcControls()
{
    const bool tie = tag == MakeTag("tieb") || tag == MakeTag("tie-");
    const Point p = points[2];
    const Point q = points[3];
    // An end point on the rectangle's y1 edge means the curve hangs below its ends. The start is
    // then the right-hand point, which makes dx negative and puts the apex at a larger y.
    const bool b = p.y == y1 || q.y == y1;
    const bool startAtQ = (b && p.x < q.x) || (!b && q.x < p.x);
    const Point start = startAtQ ? q : p;
    const Point end = startAtQ ? p : q;
    Point nextToStart;
    Point nextToEnd;
    // Equal end points would make the distance 0 and the division below fail.
    if (start != end) {
        const std::int32_t dx = end.x - start.x;
        const std::int32_t dy = end.y - start.y;
        const double apexX = (start.x + end.x) / 2 + RoundOld(0.4 * dy);
        const double apexY = (start.y + end.y) / 2 - RoundOld(0.4 * dx);
        const double distance = std::sqrt(double(dx) * dx + double(dy) * dy);
        double t = (tie ? 140.0 : 130.0) / distance;
        if (tie && t > 0.1 && t < 1)
            t = (t - 0.1) * 0.4444444444444445 + 0.1;
        // The cap keeps the inner points of short arcs from running up to the apex: it acts on
        // slurs shorter than 260 units and ties of up to 140.
        t = std::min(t, tie ? 0.6 : 0.5);
        auto toward = [t, apexX, apexY](Point from) {
            return Point { static_cast<std::int32_t>(from.x + t * (apexX - from.x)),
                static_cast<std::int32_t>(from.y + t * (apexY - from.y)) };
        };
        nextToStart = toward(start);
        nextToEnd = toward(end);
    }
    const Point nextToP = startAtQ ? nextToEnd : nextToStart;
    const Point nextToQ = startAtQ ? nextToStart : nextToEnd;
    // The first and last points stay the ends of the curve in either order, and each inner point
    // stays beside its own end.
    if (b)
        points = { p, nextToP, nextToQ, q };
    else
        points = { q, nextToQ, nextToP, p };
}
