/*
 * Builds NIFF chunks, tags and lists by hand, sets their fields by byte offset and compares sizes
 * and written bytes with literal sequences. A list's size is made up of the four bytes of its type
 * and, for each member, eight header bytes, the data and a pad byte if the data is odd. Values
 * that don't fit are covered as well: an offset past the data throws, while a fraction too large
 * for its field marks the whole file as failed through the chunk's parents.
 */
#include "exchange/NiffChunk.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "exchange/FinScore.h"
#include "exchange/NiffChunkKinds.h"
#include "exchange/Rational.h"

namespace {

// Keeps zero bytes, at which a string literal would end, and lets values above 127 such as 0xFE be
// given as plain ints.
std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

std::string Written(const chunk& c)
{
    std::string out;
    c.Write(out);
    return out;
}

} // namespace

// A chunk of odd size is followed by a zero byte that its list counts but its own size does not.
TEST(NiffChunkTest, OddChunkIsPaddedAndCountedByItsList)
{
    finlist list(niff::FourCC("test"));
    // The list takes the chunk over, and Add answers a pointer to it, so a field set afterwards is
    // still written with the list.
    auto* accidental = static_cast<chk_Accidental*>(list.Add(std::make_unique<chk_Accidental>()));
    accidental->SetByte(0, 5);
    EXPECT_EQ(accidental->GetSize(), 1);
    // List type 4, member header 8, data 1 and pad 1 make 14, the same 14 that stands in the
    // written length of the LIST.
    EXPECT_EQ(list.GetSize(), 4 + 8 + 1 + 1);
    EXPECT_EQ(
        Written(list), std::string("LIST") + Bytes({ 0, 0, 0, 14 }) + "test" + "acdl" + Bytes({ 0, 0, 0, 1, 5, 0 }));
}

TEST(NiffChunkTest, OddLastMemberIsPadded)
{
    finlist list(niff::FourCC("staf"));
    list.Add(std::make_unique<chk_TimeSgn>());
    auto* clef = static_cast<chk_Clef*>(list.Add(std::make_unique<chk_Clef>()));
    clef->SetByte(0, 2);
    clef->SetSignedByte(1, -2);
    clef->SetSignedByte(2, 1);
    // The time signature's two bytes need no pad, the clef's three do: 4 + 10 + 12 = 26. The file
    // form is 34 bytes long, because GetSize leaves out the list's own eight header bytes.
    EXPECT_EQ(list.GetSize(), 4 + (8 + 2) + (8 + 3 + 1));
    const std::string bytes = Written(list);
    EXPECT_EQ(bytes.size(), 8u + static_cast<std::size_t>(list.GetSize()));
    // The last twelve bytes are the clef alone: id, length 3 without the pad, the data with -2 as
    // 0xFE, then the pad.
    EXPECT_EQ(bytes.substr(bytes.size() - 12), std::string("clef") + Bytes({ 0, 0, 0, 3, 2, 0xFE, 1, 0 }));
}

// Tags with odd data (NumFlags, TieDir, LogPlace) carry a pad byte inside the chunk; TupletDes (10 bytes) does not.
TEST(NiffChunkTest, TagsWithOddDataArePadded)
{
    finlist list(niff::FourCC("staf"));
    auto* stem = static_cast<chk_Stem*>(list.Add(std::make_unique<chk_Stem>()));
    auto numFlags = std::make_unique<tag_NumFlags>();
    numFlags->SetByte(0, 2);
    stem->AddTag(std::move(numFlags));
    auto logPlace = std::make_unique<tag_LogPlace>();
    logPlace->SetByte(0, 1);
    logPlace->SetByte(1, 2);
    stem->AddTag(std::move(logPlace));
    // Each tag has two header bytes, id and data length. NumFlags takes 2 + 1 + 1 = 4 bytes and
    // LogPlace 2 + 3 + 1 = 6, and these pads do count in the stem's size, unlike the pad after an
    // odd chunk. LogPlace's third data byte was never set and is written as 0.
    EXPECT_EQ(stem->GetSize(), 4 + 6);
    EXPECT_EQ(Written(*stem), std::string("stem") + Bytes({ 0, 0, 0, 10, 27, 1, 2, 0, 22, 3, 1, 2, 0, 0 }));

    chk_Tie tie;
    auto tieDir = std::make_unique<tag_TieDir>();
    tieDir->SetByte(0, 2);
    tie.AddTag(std::move(tieDir));
    EXPECT_EQ(Written(tie), std::string("tie ") + Bytes({ 0, 0, 0, 4, 44, 1, 2, 0 }));

    chk_Tuplet tuplet;
    auto description = std::make_unique<tag_TupletDes>();
    EXPECT_TRUE(description->SetRational(0, CRational(3, 1)));
    EXPECT_TRUE(description->SetRational(4, CRational(2, 1)));
    tuplet.AddTag(std::move(description));
    // Two header bytes and ten data bytes, already even. The fractions fill bytes 0 to 7 as
    // 0,3,0,1 and 0,2,0,1, and the unset last two stay 0.
    EXPECT_EQ(tuplet.GetSize(), 12);
    EXPECT_EQ(Written(tuplet), std::string("tupl") + Bytes({ 0, 0, 0, 12, 45, 10, 0, 3, 0, 1, 0, 2, 0, 1, 0, 0 }));

    // A list grows with the tags of its members, and every ancestor with it.
    EXPECT_EQ(list.GetSize(), 4 + 8 + 10);
}

TEST(NiffChunkTest, FieldsAreBigEndian)
{
    chk_lTempo tempo;
    tempo.SetLong(0, 0x01020304);
    EXPECT_TRUE(tempo.SetRational(4, CRational(6, 16))); // reduced to 3/8
    tempo.SetShort(8, -2);
    EXPECT_EQ(Written(tempo), std::string("tmpo") + Bytes({ 0, 0, 0, 10, 1, 2, 3, 4, 0, 3, 0, 8, 0xFF, 0xFE }));
    chk_Barline barline;
    // A short at 3 needs bytes 3 and 4, and a fraction at 1 needs bytes 1 to 4, so both reach past
    // the end of the barline's data.
    EXPECT_THROW(barline.SetShort(3, 1), std::out_of_range);
    EXPECT_THROW(barline.SetRational(1, CRational(1, 2)), std::out_of_range);
    tag_AnchorOvr anchor;
    anchor.SetFourCC(0, niff::FourCC("tmsl"));
    std::string out;
    anchor.Write(out);
    EXPECT_EQ(out, Bytes({ 3, 4 }) + "tmsl");
}

// A time or duration that a 16-bit RATIONAL cannot hold is not written wrapped: the file fails.
TEST(NiffChunkTest, FractionBeyondShortFailsTheFile)
{
    finscore root(niff::FourCC("NIFF"));
    root.NewPage();
    root.NewSystem();
    root.NewStaff();
    auto* note = root.NewChunk<chk_Notehead>();
    ASSERT_NE(note, nullptr);
    // Reduced to 32767/1 before the range check, so it just fits. In the next case 1/40000 is
    // already in lowest terms, and its denominator is too large.
    EXPECT_TRUE(note->SetRational(2, CRational(65534, 2)));
    EXPECT_FALSE(root.HasFailed());
    EXPECT_FALSE(note->SetRational(2, CRational(1, 40000)));
    EXPECT_TRUE(root.HasFailed());
    EXPECT_EQ(root.GetFailureMessage(), niff::kMsgFractionTooLarge);

    // A tag that fails before it is added passes the failure on when it is.
    finscore other(niff::FourCC("NIFF"));
    other.NewPage();
    other.NewSystem();
    other.NewStaff();
    auto* stem = other.NewChunk<chk_Stem>();
    auto grace = std::make_unique<tag_GraceNote>();
    // A zero denominator is refused as well. The tag has no parent yet, so the root learns of the
    // failure only from AddTag below.
    EXPECT_FALSE(grace->SetRational(0, CRational(1, 0)));
    EXPECT_FALSE(other.HasFailed());
    stem->AddTag(std::move(grace));
    EXPECT_TRUE(other.HasFailed());
}

TEST(NiffChunkTest, OnlyFixedFormChunksTakeTags)
{
    finlist list(niff::FourCC("test"));
    // A list refuses the tag with a null result and keeps its size of 4, the bytes of its type.
    EXPECT_EQ(list.AddTag(std::make_unique<tag_Invisible>()), nullptr);
    EXPECT_EQ(list.GetSize(), 4);
}

TEST(NiffChunkTest, FixedLengthsFollowTheChunkLengthTable)
{
    EXPECT_EQ(chk_PartDescr::kLength, 10u);
    EXPECT_EQ(chk_lPartDescr::kLength, 14u);
    EXPECT_EQ(chk_lTempo::kLength, 10u);
    // These places pin the table's order, in which the checked ids rise alphabetically. A row
    // added or removed in between shifts the later ones and shows up here.
    EXPECT_EQ(niff::kChunkLengths[0].id, niff::FourCC("acdl"));
    EXPECT_EQ(niff::kChunkLengths[18].id, niff::FourCC("nnfo"));
    EXPECT_EQ(niff::kChunkLengths[19].id, niff::FourCC("note"));
    EXPECT_EQ(niff::kChunkLengths[21].id, niff::FourCC("ornm"));
    EXPECT_EQ(niff::kChunkLengths[40].id, niff::FourCC("tupl"));
}
