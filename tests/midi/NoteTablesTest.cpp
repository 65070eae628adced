/*
 * Checks how a pitch is spelled under a key signature, how key sums are brought into range and how
 * many beats a beam group takes. The tests share no fixture and call the functions directly with
 * plain numbers. Results are compared with literal values, with a second call that must agree or,
 * at the limits of int, with just an octave or a range.
 */
#include "midi/convert/NoteTables.h"

#include <climits>

#include <gtest/gtest.h>

namespace {

struct NameCase {
    int pitch;
    int keyType;
    int keyCount;
    CNoteName expected;
};

TEST(NoteTables, PitchesAreSpelledForTheKey)
{
    // The octave is the pitch divided by 12, not that of the written letter: 60 stays in octave 5
    // even as B sharp. Steps count from C as 0, so 127 = 10 * 12 + 7 is G, step 4, in octave 10.
    const NameCase cases[] = {
        {61, kKeyTypeSharps, 2, {5, 0, kAccidentalSharp}},        // C sharp
        {61, kKeyTypeFlats, 2, {5, 1, kAccidentalFlat}},          // D flat
        {60, kKeyTypeSharps, 7, {5, 6, kAccidentalSharp}},        // B sharp
        {60, kKeyTypeFlats, 7, {5, 1, kAccidentalDoubleFlat}},    // D double flat
        {64, kKeyTypeFlats, 3, {5, 3, kAccidentalFlat}},          // F flat, unlike its neighbours
        {64, kKeyTypeFlats, 4, {5, 2, kAccidentalNone}},          // E
        {67, kKeyTypeFlats, 6, {5, 5, kAccidentalDoubleFlat}},    // A double flat
        {67, kKeyTypeFlats, 5, {5, 4, kAccidentalNone}},          // G
        {67, kKeyTypeFlats, 7, {5, 4, kAccidentalNone}},          // G
        {62, kKeyTypeSharps, 6, {5, 0, kAccidentalDoubleSharp}},  // C double sharp
        {0, kKeyTypeSharps, 0, {0, 0, kAccidentalNone}},
        {127, kKeyTypeSharps, 0, {10, 4, kAccidentalNone}},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(GetNoteNameForPitch(c.pitch, c.keyType, c.keyCount), c.expected)
            << "pitch " << c.pitch << " type " << c.keyType << " count " << c.keyCount;
}

TEST(NoteTables, AnyOtherKeyTypeMeansNoKeySignature)
{
    const CNoteName plain = GetNoteNameForPitch(61, 0, 0);
    EXPECT_EQ(plain, (CNoteName{5, 1, kAccidentalFlat}));
    // Without a key type the count has no effect: 5 and 7 spell 61 as D flat, just as 0 does.
    EXPECT_EQ(GetNoteNameForPitch(61, 0, 5), plain);
    EXPECT_EQ(GetNoteNameForPitch(61, 64, 7), plain);
}

TEST(NoteTables, KeysBeyondSevenAreReadEnharmonically)
{
    // 9 sharps are 3 flats: E is F flat there.
    EXPECT_EQ(GetNoteNameForPitch(64, kKeyTypeSharps, 9), GetNoteNameForPitch(64, kKeyTypeFlats, 3));
    // 10 flats are 12 - 10 = 2 sharps, so 61 is C sharp.
    EXPECT_EQ(GetNoteNameForPitch(61, kKeyTypeFlats, 10), GetNoteNameForPitch(61, kKeyTypeSharps, 2));
    // Wild counts and pitches stay inside the table.
    EXPECT_EQ(GetNoteNameForPitch(60, kKeyTypeSharps, INT_MAX).octave, 5);
    EXPECT_EQ(GetNoteNameForPitch(60, kKeyTypeFlats, INT_MAX).octave, 5);
    // A negative count turns the key type round, -3 sharps being 3 flats, and a pitch below 0 is
    // read as 0.
    EXPECT_EQ(GetNoteNameForPitch(-5, kKeyTypeSharps, -3), GetNoteNameForPitch(0, kKeyTypeFlats, 3));
    EXPECT_EQ(GetNoteNameForPitch(300, 0, 0), GetNoteNameForPitch(127, 0, 0));
}

TEST(NoteTables, KeySumsAreReducedByTwelve)
{
    // Results lie in -7..7 and keep their sign where they can: 7 stays 7 instead of becoming -5,
    // while 20 leaves 8, which is over 7 and becomes -4.
    const std::pair<int, int> cases[] = {{0, 0},  {7, 7},   {-7, -7}, {8, -4},  {-8, 4},
                                         {19, 7}, {20, -4}, {-19, -7}, {-20, 4}};
    for (const auto& [sum, reduced] : cases)
        EXPECT_EQ(ReduceKeySum(sum), reduced) << sum;
    // INT_MIN has no positive counterpart in an int, so a reduction that negated its argument
    // first would overflow here.
    for (int extreme : {INT_MAX, INT_MIN}) {
        const int reduced = ReduceKeySum(extreme);
        EXPECT_GE(reduced, -7);
        EXPECT_LE(reduced, 7);
    }
}

TEST(NoteTables, BeamGroupsFollowTheTimeSignature)
{
    struct BeamCase {
        int numerator, denominator, beats;
    };
    // The denominator counts as well as the numerator: 3/8 gives 3 but 3/16 gives 2. 0/0 must
    // still give 2, without a division by zero.
    const BeamCase cases[] = {
        {6, 8, 3}, {4, 4, 1}, {5, 4, 2}, {7, 8, 3}, {3, 16, 2}, {2, 2, 1}, {3, 2, 1},
        {2, 4, 1}, {3, 4, 1}, {6, 4, 3}, {3, 8, 3}, {4, 8, 2}, {8, 8, 2}, {9, 8, 3},
        {12, 8, 3}, {0, 0, 2},
    };
    for (const BeamCase& c : cases)
        EXPECT_EQ(GetBeamGroupBeats(c.numerator, c.denominator), c.beats) << c.numerator << "/" << c.denominator;
}

}  // namespace
