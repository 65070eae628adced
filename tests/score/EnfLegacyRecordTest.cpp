/*
 * Checks single records apart from any file: each test writes one record in the layout of a
 * version, reads it back and compares fields and the number of bytes taken. ReadBack does the
 * round trip for all of the tests and returns the record together with its count, the cursor and
 * the failure state. The byte count matters as much as the fields, because records follow each
 * other without gaps and a wrong length would spoil every record after it.
 */
#include "score/EnfLegacyRecord.h"

#include <gtest/gtest.h>

#include "core/TypeTags.h"
#include "core/EnfStream.h"
#include "tests/score/EnfLegacyWriter.h"

using legacytest::Bytes;
using legacytest::Record;

namespace {

// Page units equal dots at this resolution, so that expected lengths read as written.
constexpr int kIdentity = 9144;

// Gathers what a single read produced. The count is kept apart from the record because Read
// returns it, and the cursor starts at 0, so consumed is the full length of header and body.
struct Parsed {
    CEnfLegacyRecord record;
    std::uint8_t count = 0;
    std::size_t consumed = 0;
    bool failed = false;
};

// Reads one record written in the version's layout, followed by bytes that a correct reader leaves alone.
Parsed ReadBack(unsigned version, const Record& written, int resolution = kIdentity)
{
    Bytes bytes = legacytest::RecordBytes(version, written);
    // With these bytes behind the record, reading slightly too far shows up as a larger cursor
    // position and not only as a failed read.
    bytes.Raw("TAIL");
    CEnfWriter writer;
    for (std::uint8_t byte : bytes.data)
        writer.WriteU8(byte);
    CEnfReader reader(writer, nullptr);
    Parsed parsed;
    parsed.count = parsed.record.Read(reader, static_cast<std::uint16_t>(version), resolution);
    parsed.consumed = reader.GetCursor();
    parsed.failed = reader.HasFailed();
    return parsed;
}

// The four rectangle values differ from one another, so swapped coordinates cannot go unnoticed.
Record Make(const std::string& tag, Bytes body = {})
{
    Record record;
    record.tag = tag;
    record.rect = { 10, 20, 30, 40 };
    record.body = std::move(body);
    return record;
}

// Bodies of zeros are enough here, since only the length is under test. Many tags appear with
// versions on both sides of a change, such as "stem" at 272 and 273. The "guch" record is tested
// on its own because its strings make its length depend on the content.
TEST(EnfLegacyRecord, EveryKindReadsItsBodyAsTheVersionLaysItOut)
{
    struct Case {
        const char* tag;
        unsigned version;
        std::size_t body;
    };
    const std::vector<Case> cases = {
        { "acc^", 277, 7 },
        { "acc^", 284, 8 },
        { "acc^", 290, 10 },
        { "cre^", 291, 12 },
        { "all^", 291, 10 },
        { "rit^", 296, 8 },
        { "rit^", 297, 10 },
        { "acct", 277, 5 },
        { "acct", 278, 6 },
        { "acct", 290, 8 },
        { "cres", 290, 8 },
        { "cres", 291, 10 },
        { "all8", 291, 8 },
        { "ritt", 296, 6 },
        { "ritt", 297, 8 },
        { "arpg", 298, 5 },
        { "arpg", 299, 6 },
        { "barl", 299, 8 },
        { "beam", 279, 4 },
        { "beam", 280, 8 },
        { "bea~", 299, 4 },
        { "bowg", 299, 1 },
        { "brth", 299, 1 },
        { "fing", 299, 1 },
        { "pedl", 299, 1 },
        { "clef", 299, 2 },
        { "repe", 299, 2 },
        { "dyns", 299, 2 },
        { "dyn-", 289, 3 },
        { "dyn-", 290, 4 },
        { "dyn-", 291, 6 },
        { "tri-", 290, 3 },
        { "tri-", 291, 5 },
        { "dyna", 289, 3 },
        { "dyna", 290, 4 },
        { "dyna", 291, 6 },
        { "tril", 291, 5 },
        { "tril", 292, 6 },
        { "grcn", 265, 6 },
        { "vrte", 266, 8 },
        { "kysg", 299, 7 },
        { "not~", 273, 6 },
        { "not~", 274, 8 },
        { "not~", 290, 9 },
        { "ped^", 274, 6 },
        { "ped^", 275, 7 },
        { "ped~", 274, 6 },
        { "pedd", 274, 4 },
        { "pedd", 275, 5 },
        { "rep-", 299, 3 },
        { "rept", 299, 3 },
        { "slur", 265, 23 },
        { "slur", 291, 25 },
        { "slu-", 295, 26 },
        { "tieb", 293, 23 },
        { "tie-", 294, 25 },
        { "tieb", 295, 25 },
        { "stem", 272, 9 },
        { "stem", 273, 12 },
        { "stem", 289, 15 },
        { "stem", 293, 16 },
        { "stem", 296, 20 },
        { "temk", 299, 4 },
        { "temp", 289, 2 },
        { "temp", 290, 6 },
        { "text", 299, 4 },
        { "tmsg", 299, 4 },
        { "tupl", 279, 10 },
        { "tupl", 280, 14 },
        { "tup~", 299, 8 },
        { "sbeg", 299, 0 },
        { "send", 299, 0 },
        { "zzzz", 299, 0 },
    };
    for (const Case& c : cases) {
        const Record written = Make(c.tag, Bytes().Zeros(c.body));
        const Parsed parsed = ReadBack(c.version, written);
        // A header is four bytes of tag, two or four bytes of count and offset data, and eight
        // bytes of rectangle unless the tag is marked. A "stem" of version 272 takes 4 + 2 + 8 + 9
        // = 23 bytes, and a "rit^" of version 297 takes 4 + 4 + 0 + 10 = 18.
        const std::size_t header = 4 + (c.version < 285 ? 2 : 4) + (legacytest::EndsWithMark(c.tag) ? 0 : 8);
        EXPECT_FALSE(parsed.failed) << c.tag << " " << c.version;
        EXPECT_EQ(parsed.consumed, header + c.body) << c.tag << " " << c.version;
    }
}

TEST(EnfLegacyRecord, HeaderFormsAndMarkedTagsWithoutRectangle)
{
    Record old = Make("clef", Bytes().U8(3).Zeros(1));
    // 0x85 has the high bit set over a count of 5. The same byte is read both ways below: as 5 in
    // version 284 and as the full 133 in version 285.
    old.count = 0x85;
    old.offset = 200;
    const Parsed before = ReadBack(284, old, 300);
    EXPECT_EQ(before.count, 5) << "the high bit of the old count byte is not part of the count";
    EXPECT_EQ(before.record.offset, 200) << "the one-byte offset is not converted";
    EXPECT_EQ(before.record.flags, 0);
    EXPECT_EQ(before.record.x1, 10 * 9144 / 300);
    EXPECT_EQ(before.record.y2, 40 * 9144 / 300);
    EXPECT_EQ(before.record.kind, 3);

    Record current = old;
    current.flags = 2;
    // This offset needs two bytes and a sign, so it fits only the header used from version 285. At
    // resolution 300 it converts to exactly -9144.
    current.offset = -300;
    current.rect = { -7, 20, 30, 40 };
    const Parsed after = ReadBack(285, current, 300);
    EXPECT_EQ(after.count, 0x85);
    EXPECT_TRUE(after.record.IsHidden());
    EXPECT_EQ(after.record.offset, -9144) << "the signed two-byte offset is a converted length";
    // -7 * 9144 / 300 is -213.36 and must become -213. Rounding down would give -214, so replacing
    // the division with a floor or a shift changes negative coordinates.
    EXPECT_EQ(after.record.x1, -7 * 9144 / 300) << "lengths truncate toward zero";

    // These tags carry no rectangle in the file, so the coordinates must stay at 0. The twelve
    // body bytes are more than these kinds need, which is harmless because only the coordinates
    // are checked. A trailing "-", as in "tie-", does not count as such a mark.
    for (const char* tag : { "bea~", "acc^", "tup~", "ped^" }) {
        const Parsed marked = ReadBack(299, Make(tag, Bytes().Zeros(12)));
        EXPECT_EQ(marked.record.x1, 0) << tag;
        EXPECT_EQ(marked.record.y1, 0) << tag;
        EXPECT_EQ(marked.record.x2, 0) << tag;
        EXPECT_EQ(marked.record.y2, 0) << tag;
    }
}

// The voice adds two bytes to the body, 8 against 10. Files without it report -1, and the last
// check shows that a stored voice is signed, so negative values can also come from the file.
TEST(EnfLegacyRecord, CrescendoVoiceArrivesWithVersion291)
{
    const Parsed v290 = ReadBack(290, Make("cres", legacytest::CresBody(290, 7, 64, 2, 3)));
    EXPECT_EQ(v290.consumed, 4 + 4 + 8 + 8u);
    EXPECT_EQ(v290.record.link, 7);
    EXPECT_EQ(v290.record.value, 64);
    EXPECT_EQ(v290.record.kind, 2);
    EXPECT_EQ(v290.record.voice, -1);

    const Parsed v291 = ReadBack(291, Make("cres", legacytest::CresBody(291, 7, 64, 2, 3)));
    EXPECT_EQ(v291.consumed, 4 + 4 + 8 + 10u);
    EXPECT_EQ(v291.record.voice, 3);
    EXPECT_EQ(ReadBack(291, Make("cres", legacytest::CresBody(291, 7, 64, 2, -2))).record.voice, -2);
}

TEST(EnfLegacyRecord, BodyFields)
{
    // Each byte that matters has its own value, so a field read from a neighbouring position
    // fails. The zeros fill the places that these checks do not look at and bring the body to the
    // 15 bytes of version 289.
    const Parsed stem = ReadBack(289,
        Make("stem",
            Bytes().U8(5).U8(1).U8(8).U8(2).Zeros(1).U8(0xC1).U8(0xB2).U8(0xB3).U8(0xB4).U8(0x43).U8(5).Zeros(4)));
    EXPECT_EQ(stem.record.duration, 5);
    EXPECT_EQ(stem.record.dots, 1);
    EXPECT_EQ(stem.record.stemKind, 8);
    EXPECT_EQ(stem.record.voice, 2);
    EXPECT_EQ(stem.record.articulationA, 0xC1);
    EXPECT_EQ(stem.record.articulationB, 0xB2);
    EXPECT_EQ(stem.record.articulationB2, 0xB3);
    EXPECT_EQ(stem.record.articulationC, 0xB4);
    EXPECT_EQ(stem.record.flagByte, 0x43);
    EXPECT_EQ(stem.record.countByte, 5);
    // The two bytes of 9 sit where later versions keep more articulation data. The reader has to
    // pass over them and leave the fields at 0.
    const Parsed oldStem
        = ReadBack(272, Make("stem", Bytes().U8(4).U8(0).U8(0).U8(1).Zeros(1).U8(0x80).U8(9).U8(9).Zeros(1)));
    EXPECT_EQ(oldStem.record.articulationA, 0x80);
    EXPECT_EQ(oldStem.record.articulationB, 0) << "files below 273 hold no further articulation bytes";
    EXPECT_EQ(oldStem.record.flagByte, 0);

    const Parsed bar = ReadBack(299, Make("barl", legacytest::BarlineBody(135, 0x12, 2)));
    EXPECT_EQ(bar.record.kind, 135);
    EXPECT_EQ(bar.record.ending, 0x12);
    EXPECT_EQ(bar.record.number, 2);

    const Parsed key = ReadBack(299, Make("kysg", Bytes().Zeros(4).U8(16).U8(3).Zeros(1)));
    EXPECT_EQ(key.record.kind, 16);
    EXPECT_EQ(key.record.number, 3);

    const Parsed time = ReadBack(299, Make("tmsg", Bytes().Zeros(2).U8(6).U8(8)));
    EXPECT_EQ(time.record.numerator, 6);
    EXPECT_EQ(time.record.denominator, 8);

    // The beat is packed into one 16-bit value, low byte first: 0x0104 gives unit 4 from the low
    // byte and 1 dot from the high byte.
    const Parsed tempo = ReadBack(299, Make("temk", Bytes().U16(0x0104).U16(96)));
    EXPECT_EQ(tempo.record.beatUnit, 4);
    EXPECT_EQ(tempo.record.beatDots, 1);
    EXPECT_EQ(tempo.record.beatsPerMinute, 96);

    const Parsed tuplet = ReadBack(280, Make("tupl", Bytes().U16(9).Zeros(2).Zeros(4).U8(7).U8(4).Zeros(4)));
    EXPECT_EQ(tuplet.record.link, 9);
    EXPECT_EQ(tuplet.record.number, 7);
    EXPECT_EQ(tuplet.record.inTimeOf, 4);

    const Parsed note = ReadBack(290, Make("not~", Bytes().Zeros(1).U8(13).Zeros(2).U8(32).Zeros(2).Zeros(2)));
    EXPECT_EQ(note.record.step, 13);
    EXPECT_EQ(note.record.accidental, 32);

    // Resolution 300 is passed here to show that the two beam values are lengths: 300 dots become
    // 9144 and 600 become 18288. The link is an index and stays 4.
    const Parsed beam = ReadBack(280, Make("beam", Bytes().U16(4).Zeros(2).U16(300).U16(600)), 300);
    EXPECT_EQ(beam.record.link, 4);
    EXPECT_EQ(beam.record.lengths[0], 9144);
    EXPECT_EQ(beam.record.lengths[1], 18288);

    const Parsed arpeggio = ReadBack(299, Make("arpg", Bytes().U16(2).Zeros(2).U8(1).U8(3)));
    EXPECT_EQ(arpeggio.record.flag, 1);
    EXPECT_EQ(arpeggio.record.direction, 3);

    // Below version 275 the pedal step keeps its fields in another order and "ped~" reads as "ped^".
    const Parsed step = ReadBack(274, Make("ped~", Bytes().U16(5).U8(2).U8(16).S16(-150)), 300);
    EXPECT_EQ(step.record.tag, MakeTag("ped^"));
    EXPECT_EQ(step.record.link, 5);
    EXPECT_EQ(step.record.number, 2);
    EXPECT_EQ(step.record.kind, 16);
    EXPECT_EQ(step.record.x, -4572);
    // From version 275 the position comes first and the number takes two bytes, which makes the
    // body 7 bytes long instead of 6. The old order applied to these bytes would take the position
    // as the link.
    const Parsed newer = ReadBack(275, Make("ped~", Bytes().S16(150).U16(5).U16(2).U8(16)), 300);
    EXPECT_EQ(newer.record.tag, MakeTag("ped~"));
    EXPECT_EQ(newer.record.x, 4572);
    EXPECT_EQ(newer.record.number, 2);
    EXPECT_EQ(newer.record.kind, 16);

    // The value grows from one byte to two at version 275, so 300 can be stored only in the newer
    // form.
    const Parsed pedal = ReadBack(274, Make("pedd", Bytes().U16(6).U8(4).U8(16)));
    EXPECT_EQ(pedal.record.value, 4);
    EXPECT_EQ(ReadBack(275, Make("pedd", Bytes().U16(6).U16(300).U8(16))).record.value, 300);
}

// The three texts have variable length, so everything after them is found only if each one is read
// to its true end.
TEST(EnfLegacyRecord, GuitarChordData)
{
    Bytes body;
    body.U8(0x45).U8(0x81).String("min").String("7").String("b9 add13").U8(0x65).U8(3);
    // Six values follow the byte 0x65, matching its high digit. The last one is 0xFFFF to show
    // that the full 16 bits are kept, and the array place after it must remain 0.
    for (unsigned value : { 1u, 2u, 3u, 4u, 5u, 0xFFFFu })
        body.U16(value);
    const Parsed chord = ReadBack(299, Make("guch", body));
    EXPECT_FALSE(chord.failed);
    EXPECT_EQ(chord.consumed, 16 + body.Size());
    EXPECT_EQ(chord.record.chord.root, 0x45);
    EXPECT_EQ(chord.record.chord.bass, 0x81);
    // The comparisons give a length and so do not rely on a terminator inside the array.
    EXPECT_EQ(std::string(chord.record.chord.kind.data(), 3), "min");
    EXPECT_EQ(chord.record.chord.kind[3], '\0');
    EXPECT_EQ(chord.record.chord.extension[0], '7');
    EXPECT_EQ(std::string(chord.record.chord.added.data(), 8), "b9 add13");
    EXPECT_EQ(chord.record.chord.stringsAndFrets, 0x65);
    EXPECT_EQ(chord.record.chord.firstFret, 3);
    EXPECT_EQ(chord.record.chord.strings[5], 0xFFFF);
    EXPECT_EQ(chord.record.chord.strings[6], 0);

    // A text longer than its field is cut to the field and read past whole.
    Bytes longer;
    // The byte 0 after the texts means that no string values follow, so the record ends with the
    // byte behind it. The cursor check proves that the cut letter of "major" was still consumed.
    longer.U8(1).U8(0).String("major").String("").String("").U8(0).U8(0);
    const Parsed cut = ReadBack(299, Make("guch", longer));
    EXPECT_EQ(cut.consumed, 16 + longer.Size());
    EXPECT_EQ(std::string(cut.record.chord.kind.data(), 4), "majo");
}

// Files of version 265 give only the two ends of an arc, and the reader works out the two inner
// points. The record's y1 chooses the direction: in the second case it is 50 like P, so the curve
// starts at P, while in the third it is 50 against ends at 0 and 300, so the curve starts at Q.
TEST(EnfLegacyRecord, ArcControlsOfFilesBefore266)
{
    struct Case {
        const char* tag;
        std::array<int, 4> ends; // P = (x3, y3), Q = (x4, y4)
        int y1;
        std::array<CEnfLegacyRecord::Point, 4> expected;
    };
    const std::vector<Case> cases = {
        // The record's y1 meets an end: the curve runs P to Q; a tie flattens its ratio.
        { "tieb", { 0, 100, 1000, 100 }, 100, { { { 0, 100 }, { 58, 147 }, { 941, 147 }, { 1000, 100 } } } },
        { "slur", { 300, 50, 100, 80 }, 50, { { { 300, 50 }, { 256, 97 }, { 156, 112 }, { 100, 80 } } } },
        // Otherwise it runs Q to P.
        { "slur", { 0, 0, 1000, 300 }, 50, { { { 1000, 300 }, { 952, 231 }, { 77, -31 }, { 0, 0 } } } },
        // Both ends in one place: the inner points are 0.
        { "tie-", { 40, 40, 40, 40 }, 0, { { { 40, 40 }, { 0, 0 }, { 0, 0 }, { 40, 40 } } } },
    };
    for (const Case& c : cases) {
        Record record = Make(c.tag);
        record.rect = { 0, c.y1, 0, 0 };
        // The eight zeros stand where version 266 keeps the first two points, so the ends sit in
        // the last two places and the body is 23 bytes long in both versions.
        record.body.U16(1).Zeros(1).Zeros(8).S16(c.ends[0]).S16(c.ends[1]).S16(c.ends[2]).S16(c.ends[3]).Zeros(4);
        // The default resolution leaves coordinates unchanged, so the expected points are in the
        // same units as the ends.
        const Parsed parsed = ReadBack(265, record);
        EXPECT_EQ(parsed.consumed, 4 + 2 + 8 + record.body.Size());
        EXPECT_EQ(parsed.record.points, c.expected) << c.tag << " " << c.ends[0];
    }

    // From version 266 the file holds all four points.
    Record stored = Make("slur");
    // Eight different numbers show that the points are taken in file order and that nothing is
    // recalculated or turned round, although y1 matches neither end.
    stored.body.U16(1).Zeros(1).S16(1).S16(2).S16(3).S16(4).S16(5).S16(6).S16(7).S16(8).Zeros(4);
    const Parsed kept = ReadBack(266, stored);
    const std::array<CEnfLegacyRecord::Point, 4> asStored { { { 1, 2 }, { 3, 4 }, { 5, 6 }, { 7, 8 } } };
    EXPECT_EQ(kept.record.points, asStored);
}

} // namespace
