// The pitch arithmetic of transposition: intervals between keys, by semitones and between clefs; notes respelled
// in the target key with the accidentals of the measure remembered; keys wrapped and folded; chord roots spelled.
#include <gtest/gtest.h>

#include "editor/transpose/TransposeState.h"

namespace {

using namespace transpose;

constexpr int kBottomLine = 128;  // E4 on the treble staff
constexpr int kSharp = 128, kFlat = 32, kNatural = 8;

int Note(int step, int accidental = 0)
{
    return step + 256 * accidental;
}

// A source and a target state for a key change, their tables filled as a run fills them at a measure start.
struct KeyChange {
    TTransposeState source, target;
    KeyChange(int oldKey, int newKey, int direction, int type = kChangeKey, int amount = 0)
    {
        for (TTransposeState* state : {&source, &target}) {
            state->oldKey = oldKey;
            state->newKey = newKey;
            state->type = type;
        }
        target.ComputeInterval(source, direction, type == kChangeKey ? newKey - oldKey : amount);
        source.FillAlterations(oldKey);
        target.FillAlterations(newKey);
    }
};

TEST(TransposeInterval, BetweenKeysBySemitonesAndBetweenClefs)
{
    struct Case {
        const char* name;
        int oldKey, newKey, direction, type, amount;
        int semitones, steps;
    };
    const Case cases[] = {
        {"C to D closest", 0, 2, kClosest, kChangeKey, 0, 2, 1},
        {"C to G down", 0, 1, kDown, kChangeKey, 0, -5, -3},
        {"C to C sharp up", 0, 7, kUp, kChangeKey, 0, 13, 7},
        {"C to C sharp closest", 0, 7, kClosest, kChangeKey, 0, 1, 0},
        {"same key up", 0, 0, kUp, kChangeKey, 0, 12, 7},
        {"same key, no direction", 3, 3, kNoDirection, kChangeKey, 0, 0, 0},
        {"pitch +6", 0, 0, kNoDirection, kChangePitch, 6, 6, 3},
        {"pitch -1", 0, 0, kNoDirection, kChangePitch, -1, -1, 0},
    };
    for (const Case& c : cases) {
        KeyChange change(c.oldKey, c.newKey, c.direction, c.type, c.amount);
        EXPECT_EQ(change.target.semitones, c.semitones) << c.name;
        EXPECT_EQ(change.target.steps, c.steps) << c.name;
    }
    const int expectedSteps[] = {0, 0, 1, 2, 2, 3, 3, 4, 5, 5, 6, 6, 7};
    for (int b = 0; b <= 12; ++b) {
        KeyChange up(0, 0, kNoDirection, kChangePitch, b);
        KeyChange down(0, 0, kNoDirection, kChangePitch, -b);
        EXPECT_EQ(up.target.steps, expectedSteps[b]) << b;
        EXPECT_EQ(down.target.steps, -expectedSteps[b]) << -b;
    }
}

TEST(TransposeInterval, TrebleToBassKeepsTheSoundingPitch)
{
    TTransposeState source, target;
    source.type = target.type = kChangeClef;
    source.clef = 1;
    target.clef = 2;
    EXPECT_EQ(target.ComputeInterval(source, kNoDirection, 0), -20);
    EXPECT_EQ(target.steps, 12);
    source.FillAlterations(0);
    target.FillAlterations(0);
    EXPECT_EQ(source.Pitch(kBottomLine), 64) << "E4 under the treble clef";
    bool failed = false;
    const int moved = target.TransposeNote(Note(kBottomLine), source, kKeepLineSpace, failed);
    EXPECT_EQ(moved, kBottomLine + 12) << "twelve steps up on the bass staff";
    EXPECT_EQ(target.Pitch(moved) + 20, source.Pitch(kBottomLine)) << "the bass clef sounds 20 below its number";
    EXPECT_FALSE(failed);

    // An octave down as well.
    TTransposeState lower;
    lower.type = kChangeClef;
    lower.clef = 2;
    EXPECT_EQ(lower.ComputeInterval(source, kNoDirection, -1), -32);
    EXPECT_EQ(lower.steps, 5);
}

TEST(TransposeNote, NotesAreRespelledInTheTargetKeyWithTheMeasuresAccidentals)
{
    const int f = kBottomLine + 1, g = kBottomLine + 2;
    KeyChange change(0, 2, kClosest);
    bool failed = false;
    EXPECT_EQ(change.target.TransposeNote(Note(f), change.source, kKeepLineSpace, failed), g) << "F to G, no sign";
    // F sharp written in C: G sharp with its sharp; the next F of the measure is still sharp.
    EXPECT_EQ(change.target.TransposeNote(Note(f, kSharp), change.source, kKeepLineSpace, failed), Note(g, kSharp));
    EXPECT_EQ(change.target.TransposeNote(Note(f), change.source, kKeepLineSpace, failed), g)
        << "a G sharp already stands on the step";
    // A natural on F in the same measure: G with its natural.
    EXPECT_EQ(change.target.TransposeNote(Note(f, kNatural), change.source, kKeepLineSpace, failed), Note(g, kNatural));
    // The next measure starts afresh.
    change.source.FillAlterations(0);
    change.target.FillAlterations(2);
    EXPECT_EQ(change.target.TransposeNote(Note(f), change.source, kKeepLineSpace, failed), g);
    EXPECT_FALSE(failed);
}

TEST(TransposeNote, LinkingAccidentalsToTheKeyRespellsByTheTargetKey)
{
    const int c4 = kBottomLine - 2, d4 = kBottomLine - 1;
    // C up a semitone into F major (one flat): D flat rather than C sharp.
    KeyChange flat(-1, -1, kNoDirection, kChangePitch, 1);
    bool failed = false;
    EXPECT_EQ(flat.target.TransposeNote(Note(c4), flat.source, kLinkAccidentalsToKey, failed), Note(d4, kFlat));
    // Into G major (one sharp): the sharp stays.
    KeyChange sharp(1, 1, kNoDirection, kChangePitch, 1);
    EXPECT_EQ(sharp.target.TransposeNote(Note(c4), sharp.source, kLinkAccidentalsToKey, failed), Note(c4, kSharp));
    // Keeping line and space keeps C sharp in the flat key too.
    KeyChange kept(-1, -1, kNoDirection, kChangePitch, 1);
    EXPECT_EQ(kept.target.TransposeNote(Note(c4), kept.source, kKeepLineSpace, failed), Note(c4, kSharp));
    EXPECT_FALSE(failed);
}

TEST(TransposeNote, ATargetOutOfReachKeepsTheLastCandidateAndFails)
{
    KeyChange change(0, 0, kNoDirection, kChangePitch, 0);
    change.target.semitones = 60;  // five octaves on the same step: twelve candidates cannot reach it
    change.target.steps = 0;
    bool failed = false;
    const int moved = change.target.TransposeNote(Note(kBottomLine), change.source, kKeepLineSpace, failed);
    EXPECT_TRUE(failed);
    EXPECT_EQ(moved & 0xFF, kBottomLine + 11);
}

TEST(TransposeKeys, WrapFoldAndChordRoots)
{
    EXPECT_EQ(WrapKey(8), -4);
    EXPECT_EQ(WrapKey(7), 7);
    EXPECT_EQ(WrapKey(-9), -9) << "only keys past seven sharps wrap";
    EXPECT_EQ(FoldKey(6 + 3), -3) << "six sharps and three fifths: three flats";
    EXPECT_EQ(FoldKey(-10), 2);
    EXPECT_EQ(FoldKey(0), 0);

    struct Root {
        int code, semitones, spellingKey, expected;
    };
    const Root roots[] = {
        {1, 2, 0, 2},          // C up a tone: D
        {1, 1, 0, 65},         // C sharp with sharps
        {1, 1, -1, 130},       // D flat with flats
        {4 | 0x40, 1, 0, 5},   // F sharp up a semitone: G
        {7 | 0x80, -2, -3, 134}, // B flat down a tone: A flat
        {0, 5, 0, 0},          // absent stays absent
    };
    for (const Root& r : roots)
        EXPECT_EQ(TransposeChordRoot(r.code, r.semitones, r.spellingKey), r.expected)
            << r.code << " by " << r.semitones;
    EXPECT_EQ(AlterationOf(48), -2);
    EXPECT_EQ(AccidentalCodeOf(0), kNatural);
    EXPECT_EQ(AccidentalCodeOf(2), 192);
}

}  // namespace
