// The ornaments that divide a note into played notes of their own: mordent, turn, one-note tremolo, trill,
// glissando and two-note tremolo, and which of several ornaments on one note sounds.

#include <algorithm>

#include <gtest/gtest.h>

#include "midi/MidiSpanOrnaments.h"
#include "midi/MidiStemOrnaments.h"
#include "tests/midi/PerformanceFixture.h"

namespace {

using namespace perftest;

// Checks how ornaments divide a note, by comparing the start, length and pitch of what a measure
// plays after rendering. A test puts notes in a measure, connects an ornament to them through a
// fake stem or a fake mark, calls RenderGroups on the measure and reads the result with
// PlayedNotes. The source note itself plays the first of the notes, so a group's generated list
// holds just the ones added to it. Groups are declared after the document and the marks they point
// to, so they are destroyed first.
struct COrnamentDoc : CPerfDoc {
    // A chord of one note in measure 0; `tiedLength` > 0 ties a note of the following measure after it.
    CMidiNote* Source(std::int32_t start, std::int32_t length, std::int32_t tiedLength = 0)
    {
        CMidiNote* note = Note(0, start, length, 60, 40);
        stem.notes = {note};
        stem.measure = M(0);
        // Zero means no tie, and tied stays null. The tied note starts the next measure at tick 0,
        // so the source meets it when it ends on the barline, as 360 + 120 = 480 does.
        if (tiedLength > 0) {
            tied = Note(1, 0, tiedLength, 60, 40);
            note->SetNextPiece(tied);
        }
        return note;
    }
    CFakeStem stem;
    CMidiNote* tied = nullptr;
};

TEST(Mordent, DividesTheNoteUpOrDown)
{
    struct Case {
        int variant;
        std::int32_t length;
        std::vector<Played> expected;
    };
    // The first two notes take an eighth of the length each and the third takes the rest: 120 / 8
    // = 15 gives 15, 15 and 90, and 8 ticks give 1, 1 and 6. For 7 ticks the eighth is zero in
    // whole ticks, so the note stays undivided.
    for (const Case& c : {Case{0, 120, {{0, 15, 60}, {15, 15, 62}, {30, 90, 60}}},
                          Case{1, 120, {{0, 15, 60}, {15, 15, 58}, {30, 90, 60}}},
                          Case{0, 7, {{0, 7, 60}}}, Case{0, 8, {{0, 1, 60}, {1, 1, 62}, {2, 6, 60}}}}) {
        COrnamentDoc f;
        f.Source(0, c.length);
        CMidiMordent mordent(-1, c.variant);
        // Variant 0 goes up two semitones, to 62, and has kind 13; variant 1 goes down to 58 and
        // has kind 14.
        EXPECT_EQ(mordent.GetKind(), c.variant == 0 ? 13 : 14);
        mordent.SetStem(&f.stem);
        f.M(0)->RenderGroups();
        EXPECT_EQ(PlayedNotes(*f.M(0)), c.expected) << c.variant << " on " << c.length;
        for (const CMidiTrackEvent* made : mordent.Generated().Get()) {
            EXPECT_EQ(made->GetOwnerGroup(), &mordent);
            EXPECT_FALSE(made->IsWritten(1)) << "made notes stay out of the notation-mode file";
        }
        EXPECT_EQ(f.stem.notes[0]->GetWrittenLength(), c.length) << "the written length stays";
    }
}

TEST(Mordent, TheLastNoteTakesOverTheTieAndRenderingAgainReusesTheNotes)
{
    COrnamentDoc f;
    CMidiNote* source = f.Source(360, 120, 60);
    CMidiMordent mordent(-1, 0);
    mordent.SetStem(&f.stem);
    f.M(0)->RenderGroups();
    // The source plays the first of the three notes, so two are made.
    ASSERT_EQ(mordent.Generated().Get().size(), 2u);
    auto* last = dynamic_cast<CMidiNote*>(mordent.Generated().Get().back());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetNextPiece(), f.tied) << "the main note is tied on";
    // The source now ends at 375, away from the barline, so the tie has to move to the made note
    // that ends at 480.
    EXPECT_EQ(source->GetNextPiece(), nullptr);
    EXPECT_EQ(source->GetPerformanceNext(), mordent.Generated().Get().front()) << "the performance chain";
    // Taken before the second rendering, so that comparing the pointers tells reused notes from
    // new ones.
    const std::vector<CMidiTrackEvent*> made = mordent.Generated().Get();

    // As the measure's rebuild does: the source is refreshed from the score, then the group renders again.
    source->SetLength(120);
    // The first rendering shortened the source and handed its tie on, so both are put back.
    // Otherwise the mordent would divide the 15 ticks that were left.
    source->SetNextPiece(f.tied);
    f.M(0)->RenderGroups();
    EXPECT_EQ(mordent.Generated().Get(), made) << "the same notes, reused";
    EXPECT_EQ(PlayedNotes(*f.M(0)), (std::vector<Played>{{360, 15, 60}, {375, 15, 62}, {390, 90, 60}}));

    // A short note is played as written, tie included; the made notes go.
    source->SetLengths(7, 7);
    source->SetNextPiece(f.tied);
    f.M(0)->RenderGroups();
    EXPECT_TRUE(mordent.Generated().Get().empty());
    EXPECT_EQ(source->GetNextPiece(), f.tied);
}

TEST(Turn, FiveEqualNotes)
{
    // Each note gets a fifth of the length in whole ticks: 120 / 5 and 123 / 5 both give 24. For
    // 123 the turn therefore ends at 120 and the last three ticks stay silent.
    for (std::int32_t length : {120, 123}) {
        COrnamentDoc f;
        f.Source(0, length);
        CMidiTurn turn(-1);
        turn.SetStem(&f.stem);
        f.M(0)->RenderGroups();
        EXPECT_EQ(PlayedNotes(*f.M(0)),
                  (std::vector<Played>{{0, 24, 60}, {24, 24, 58}, {48, 24, 60}, {72, 24, 62}, {96, 24, 60}}))
            << length;
    }
}

TEST(Tremolo, RepeatsTheNoteByStrokes)
{
    struct Case {
        int strokes;
        std::int32_t step, each;
    };
    // Each stroke halves the quarter's step, 120 to 60, 30 and 15, and a note sounds for two
    // thirds of its step, which leaves a gap before the next one.
    for (const Case& c : {Case{3, 15, 10}, Case{1, 60, 40}, Case{2, 30, 20}}) {
        COrnamentDoc f;
        f.Source(0, 120);
        f.stem.strokes = c.strokes;
        CMidiTremolo tremolo(-1);
        tremolo.SetStem(&f.stem);
        f.M(0)->RenderGroups();
        std::vector<Played> expected;
        // The last start is the one whose whole step still fits: with a step of 15 that is 105,
        // which makes eight notes.
        for (std::int32_t t = 0; t <= 120 - c.step; t += c.step)
            expected.push_back({t, c.each, 60});
        EXPECT_EQ(PlayedNotes(*f.M(0)), expected) << c.strokes << " strokes";
    }
}

TEST(Tremolo, TheLastNoteIsChainedToATiedNoteItDoesNotReach)
{
    COrnamentDoc f;
    f.Source(360, 120, 60);
    f.stem.strokes = 3;
    CMidiTremolo tremolo(-1);
    tremolo.SetStem(&f.stem);
    f.M(0)->RenderGroups();
    // The last repetition starts at 360 + 105 = 465 and its 10 ticks end at 475, short of the
    // barline at 480.
    auto* last = dynamic_cast<CMidiNote*>(tremolo.Generated().Get().back());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->GetNextPiece(), nullptr) << "it ends 5 ticks early";
    // The performance chain leads on to the tied note across the gap, although the tie itself does
    // not.
    EXPECT_EQ(last->GetPerformanceNext(), f.tied);
}

TEST(Trill, AlternatesUpToTheNotesEnd)
{
    struct Case {
        int rate;
        std::int32_t length;
        std::int32_t step;
        int count;
        std::int32_t lastLength;
    };
    // The rate counts notes in a quarter of 120 ticks, and the count for the whole note is rounded
    // up to an even number: rate 3 gives 4 notes and rate 5 gives 6. For 125 ticks at rate 8 the
    // count is 8.33, so 10 notes of 125 / 10 = 12 ticks; nine of them end at 108 and the last
    // takes the remaining 17. Rate 0 leaves the note whole.
    for (const Case& c : {Case{8, 240, 15, 16, 15}, Case{3, 120, 30, 4, 30}, Case{5, 120, 20, 6, 20},
                          Case{8, 125, 12, 10, 17}, Case{0, 120, 120, 1, 120}}) {
        COrnamentDoc f;
        CMidiNote* source = f.Source(0, c.length);
        CFakeTrill mark;
        mark.rate = c.rate;
        CMidiTrill trill(-1);
        trill.LinkScorePartner(&mark);
        trill.AddNote(source);
        f.M(0)->RenderGroups();
        const std::vector<Played> played = PlayedNotes(*f.M(0));
        // An assertion, because the loop below indexes the played notes up to this count.
        ASSERT_EQ(static_cast<int>(played.size()), c.count) << "rate " << c.rate << " on " << c.length;
        for (int i = 0; i < c.count; ++i) {
            EXPECT_EQ(played[static_cast<std::size_t>(i)].start, i * c.step);
            EXPECT_EQ(played[static_cast<std::size_t>(i)].pitch, i % 2 == 0 ? 60 : 62);
        }
        EXPECT_EQ(played.back().length, c.lastLength);
        EXPECT_EQ(played.back().start + played.back().length, c.length) << "ends at the note's end";
        // Cuts the link while the mark and the group both still exist.
        trill.Unlink();
    }
}

TEST(Glissando, SlidesThroughEveryPitchInBetween)
{
    struct Case {
        int from, to;
        bool further;
        std::vector<Played> expected;
    };
    // The 240 ticks of both notes are shared by the pitches from one end to the other, both
    // included: five pitches get 48 each. With the further flag the first four take 36 each, and
    // the target starts at 4 * 36 = 144 and holds the remaining 96.
    for (const Case& c :
         {Case{60, 64, false, {{0, 48, 60}, {48, 48, 61}, {96, 48, 62}, {144, 48, 63}, {192, 48, 64}}},
          Case{64, 60, false, {{0, 48, 64}, {48, 48, 63}, {96, 48, 62}, {144, 48, 61}, {192, 48, 60}}},
          Case{60, 64, true, {{0, 36, 60}, {36, 36, 61}, {72, 36, 62}, {108, 36, 63}, {144, 96, 64}}},
          Case{60, 61, false, {{0, 120, 60}, {120, 120, 61}}}, Case{60, 60, false, {{0, 120, 60}, {120, 120, 60}}}}) {
        CPerfDoc f;
        CFakeGlissando mark;
        mark.first = f.Note(0, 0, 120, c.from, 40);
        mark.second = f.Note(0, 120, 120, c.to, 100);
        mark.further = c.further;
        CMidiGlissando gliss(-1);
        gliss.LinkScorePartner(&mark);
        gliss.AddNote(mark.first);
        gliss.AddNote(mark.second);
        f.M(0)->RenderGroups();
        EXPECT_EQ(PlayedNotes(*f.M(0)), c.expected) << c.from << "->" << c.to << (c.further ? " further" : "");
        // The second note plays its share late, from 192 instead of 120 in the first case, but its
        // written place and length must not follow.
        EXPECT_EQ(mark.second->GetWrittenStart(), 120);
        EXPECT_EQ(mark.second->GetWrittenLength(), 120);
        gliss.Unlink();
    }
}

TEST(Glissando, VelocitiesRunFromTheFirstNoteTowardsTheSecond)
{
    CPerfDoc f;
    CFakeGlissando mark;
    mark.first = f.Note(0, 0, 120, 60, 40);
    mark.second = f.Note(0, 120, 120, 64, 100);
    CMidiGlissando gliss(-1);
    gliss.LinkScorePartner(&mark);
    gliss.AddNote(mark.first);
    gliss.AddNote(mark.second);
    f.M(0)->RenderGroups();
    std::vector<int> velocities;
    for (const CMidiTrackEvent* made : gliss.Generated().Get())
        velocities.push_back(made->GetValue());
    // The difference of 60 is spread over five notes, 12 a step. The first made note still has the
    // source's 40, and the next two have 52 and 64, so the made notes stay below the second note's
    // 100.
    EXPECT_EQ(velocities, (std::vector<int>{40, 52, 64}));
    gliss.Unlink();
    // Without its mark the group takes its notes away.
    f.M(0)->RenderGroups();
    EXPECT_TRUE(gliss.Generated().Get().empty());
}

// Two half notes under one stroke at 120 a quarter: notes of 40 ticks every 60 ticks alternate the two pitches,
// the second note itself last at 420; two strokes halve the step. A second note that does not start where the
// first ends, or a third note, takes every made note away.
TEST(AltTremolo, AlternatesTheTwoNotesOverBothTimes)
{
    struct Case {
        int strokes;
        std::vector<Played> expected;
    };
    const Case cases[] = {
        {1,
         {{0, 40, 60}, {60, 40, 64}, {120, 40, 60}, {180, 40, 64}, {240, 40, 60}, {300, 40, 64}, {360, 40, 60},
          {420, 40, 64}}},
        {2,
         {{0, 20, 60},  {30, 20, 64},  {60, 20, 60},  {90, 20, 64},  {120, 20, 60}, {150, 20, 64},
          {180, 20, 60}, {210, 20, 64}, {240, 20, 60}, {270, 20, 64}, {300, 20, 60}, {330, 20, 64},
          {360, 20, 60}, {390, 20, 64}, {420, 20, 60}, {450, 20, 64}}},
    };
    // Two half notes of measure 0 under a tremolo of `strokes`, rendered once.
    struct TremoloDoc : CPerfDoc {
        // The marks and notes are members initialized before this body runs, so the group can be
        // linked, filled and rendered here.
        explicit TremoloDoc(int strokes)
        {
            mark.strokes = strokes;
            tremolo.LinkScorePartner(&mark);
            tremolo.AddNote(first);
            tremolo.AddNote(second);
            M(0)->RenderGroups();
        }
        // Runs before the members are destroyed, so the mark is still there when the link is cut.
        ~TremoloDoc() { tremolo.Unlink(); }
        CFakeLongTremolo mark;
        CMidiNote* first = Note(0, 0, 240, 60);
        CMidiNote* second = Note(0, 240, 240, 64);
        CMidiAltTremolo tremolo{-1};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.strokes);
        TremoloDoc f(c.strokes);
        std::vector<Played> played = PlayedNotes(*f.M(0));
        // Puts the notes in playing order for the comparison; the second source note has moved
        // from 240 to the end of the row. No two starts are equal, so the order is definite.
        std::sort(played.begin(), played.end(), [](const Played& a, const Played& b) { return a.start < b.start; });
        EXPECT_EQ(played, c.expected);
        EXPECT_EQ(f.second->GetWrittenStart(), 240);
        EXPECT_EQ(f.second->GetWrittenLength(), 240);
        f.M(0)->RenderGroups();
        EXPECT_EQ(PlayedNotes(*f.M(0)).size(), c.expected.size()) << "rendering again makes the same notes";
    }

    TremoloDoc f(1);
    ASSERT_FALSE(f.tremolo.Generated().Get().empty());
    // A third member, placed after the two half notes, is enough to end the alternation.
    f.tremolo.AddNote(f.Note(0, 480, 120, 67));
    f.M(0)->RenderGroups();
    EXPECT_TRUE(f.tremolo.Generated().Get().empty()) << "three notes: no tremolo";
}

TEST(Ornaments, OnlyTheFirstOrnamentOfANoteSoundsButAGlissandoStill)
{
    for (bool mordentFirst : {true, false}) {
        COrnamentDoc f;
        f.Source(0, 120);
        CMidiMordent mordent(-1, 0);
        CMidiTurn turn(-1);
        if (mordentFirst) {
            mordent.SetStem(&f.stem);
            turn.SetStem(&f.stem);
        } else {
            turn.SetStem(&f.stem);
            mordent.SetStem(&f.stem);
        }
        f.M(0)->RenderGroups();
        // The ornament whose SetStem came first wins. The declaration order is the same in both
        // runs, so it cannot be what decides. A mordent adds two notes to the source and a turn
        // adds four.
        EXPECT_EQ(mordent.Generated().Get().size(), mordentFirst ? 2u : 0u);
        EXPECT_EQ(turn.Generated().Get().size(), mordentFirst ? 0u : 4u);
    }

    // Here the trill joins the first note before the glissando does, yet both must sound.
    CPerfDoc f;
    CMidiNote* first = f.Note(0, 0, 120, 60);
    CMidiNote* second = f.Note(0, 120, 120, 64);
    CFakeTrill trillMark;
    CMidiTrill trill(-1);
    trill.LinkScorePartner(&trillMark);
    trill.AddNote(first);
    CFakeGlissando glissMark;
    glissMark.first = first;
    glissMark.second = second;
    CMidiGlissando gliss(-1);
    gliss.LinkScorePartner(&glissMark);
    gliss.AddNote(first);
    gliss.AddNote(second);
    f.M(0)->RenderGroups();
    std::vector<int> pitches;
    for (const CMidiTrackEvent* made : gliss.Generated().Get())
        pitches.push_back(made->GetKey());
    // The source notes keep playing 60 and 64 themselves, so the glissando makes the three pitches
    // between them.
    EXPECT_EQ(pitches, (std::vector<int>{61, 62, 63}));
    EXPECT_FALSE(trill.Generated().Get().empty()) << "the trill plays on the shortened first note";
    trill.Unlink();
    gliss.Unlink();
}

}  // namespace
