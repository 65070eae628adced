// The groups that change velocities, lengths and starts of existing notes: accents, staccato and tenuto,
// crescendo, slur and arpeggio, rendered through their measures.

#include <gtest/gtest.h>

#include "midi/MidiAccent.h"
#include "midi/MidiArpeggio.h"
#include "midi/MidiByteBuffer.h"
#include "midi/MidiCrescendo.h"
#include "midi/MidiFileWriter.h"
#include "midi/MidiSlur.h"
#include "midi/MidiStaccatoTenuto.h"
#include "tests/midi/PerformanceFixture.h"

namespace {

using namespace perftest;

// Played and written values of a note as one comparable line.
struct Timing {
    std::int32_t start, length, writtenStart, writtenLength;
    bool operator==(const Timing&) const = default;
};
Timing TimingOf(const CMidiNote* note)
{
    return {note->GetStart(), note->GetLength(), note->GetWrittenStart(), note->GetWrittenLength()};
}
// gtest prints a failed comparison through this operator, for example "30+30 (0+120)": played
// start and length first, then the written ones.
std::ostream& operator<<(std::ostream& out, const Timing& t)
{
    return out << t.start << '+' << t.length << " (" << t.writtenStart << '+' << t.writtenLength << ')';
}

TEST(Accent, VelocitiesByKindAndOption)
{
    // The MIDI note plays at 50 before the accent; the accent starts from the head's written velocity.
    struct Case {
        int kind;
        int option;
        int velocity;
        int expected;  // 50: the accent does nothing
    };
    // Kinds 5 and 6 add the option as a percentage to the head's velocity: 85 + 20% = 102, and 100
    // + 100% is held at 127. Option 0x80 switches them off, leaving the note at 50, whereas option
    // 0 still renders and gives it the head's 60. Kind 3 makes 110 of 85 with either option value.
    for (const Case& c : {Case{3, 0x80, 85, 110}, Case{4, 0x80, 85, 110}, Case{3, 20, 85, 110},
                          Case{6, 0x80, 85, 50}, Case{6, 20, 85, 102}, Case{5, 20, 85, 102}, Case{5, 0x80, 85, 50},
                          Case{6, 100, 100, 127}, Case{6, 0, 60, 60}}) {
        CPerfDoc f;
        CMidiNote* note = f.Note(0, 0, 120, 60, 50);
        // This piece lies in measure 1, which is not rendered here, so its new velocity can only
        // reach it through the chain from the first piece.
        CMidiNote* tied = f.Note(1, 0, 60, 60, 50);
        note->SetNextPiece(tied);
        CFakeStem stem;
        stem.notes = {note};
        stem.velocities = {c.velocity};
        stem.options[IPerformanceStem::kAccentOption] = c.option;
        stem.measure = f.M(0);
        // Declared after the stem and the document, so it is destroyed first, while the chord and
        // the measure it works on still exist.
        CMidiAccent accent(-1, c.kind);
        accent.SetStem(&stem);
        f.M(0)->RenderGroups();
        EXPECT_EQ(note->GetVelocity(), c.expected) << c.kind << '/' << c.option;
        EXPECT_EQ(tied->GetVelocity(), c.expected) << "the tie chain follows";
        EXPECT_EQ(note->GetWrittenVelocity(), 50) << "the written velocity stays";
    }
}

TEST(Accent, ActsOnlyInItsMeasureAndOnlyWithAChord)
{
    CPerfDoc f;
    CMidiNote* note = f.Note(0, 0, 120, 60, 85);
    CFakeStem stem;
    stem.notes = {note};
    // SetStem enters the accent among the groups of the stem's measure, so the stem is given its
    // measure first.
    stem.measure = f.M(0);
    CMidiAccent accent(-1, 6);
    accent.SetStem(&stem);
    EXPECT_EQ(f.M(0)->GetNoteGroups(), (std::vector<CMidiNoteGroup*>{&accent}));
    // Render is called directly because measure 1 does not list the accent. The group itself has
    // to notice that its chord belongs to measure 0.
    accent.Render(*f.M(1));
    EXPECT_EQ(note->GetVelocity(), 85) << "another measure";
    accent.SetStem(nullptr);
    EXPECT_TRUE(f.M(0)->GetNoteGroups().empty()) << "a detached accent leaves the measure";
    // The measure no longer holds the accent, so RenderGroups would not reach it. The direct call
    // shows that Render also copes with having no stem.
    accent.Render(*f.M(0));
    EXPECT_EQ(note->GetVelocity(), 85);
}

TEST(StaccatoTenuto, PlayedLengths)
{
    struct Case {
        bool staccato;
        int option;
        int measure;
        std::int32_t start, length;
        std::int32_t expected;
    };
    // Staccato plays the option as a percentage of the written length, 50% of 120 = 60, but never
    // less than 1 tick. Tenuto adds the percentage instead, 120 + 10% = 132. With bit 0x80 set the
    // length stays 120, whatever the low bits say. In the last measure, 400 + 88 = 488 would pass
    // the end at 480, so the note keeps 80; the one starting at 0 has room for its 132.
    for (const Case& c : {Case{true, 50, 0, 0, 120, 60}, Case{true, 0x80 | 50, 0, 0, 120, 120},
                          Case{true, 0, 0, 0, 120, 1}, Case{false, 10, 0, 0, 120, 132},
                          Case{false, 0x80 | 10, 0, 0, 120, 120},
                          // the last measure of the track: the note ends at the measure's end
                          Case{false, 10, 2, 400, 80, 80}, Case{false, 10, 2, 0, 120, 132}}) {
        CPerfDoc f;
        CMidiNote* note = f.Note(c.measure, c.start, c.length);
        CFakeStem stem;
        stem.notes = {note};
        stem.options[c.staccato ? IPerformanceStem::kStaccatoOption : IPerformanceStem::kTenutoOption] = c.option;
        stem.measure = f.M(c.measure);
        CMidiStaccatoTenuto group(-1, c.staccato);
        EXPECT_EQ(group.GetKind(), c.staccato ? 7 : 8);
        group.SetStem(&stem);
        f.M(c.measure)->RenderGroups();
        // Only the played length may differ; the start and both written values must come through
        // rendering unchanged.
        EXPECT_EQ(TimingOf(note), (Timing{c.start, c.expected, c.start, c.length}))
            << c.staccato << '/' << c.option << " at " << c.start;
    }
}

TEST(StaccatoTenuto, ATiedNoteKeepsItsLength)
{
    CPerfDoc f;
    // The note fills the measure to its end, 360 + 120 = 480, and sounds on in the next one.
    // Halving this piece to 60 would leave a gap before the tied one.
    CMidiNote* note = f.Note(0, 360, 120);
    CMidiNote* tied = f.Note(1, 0, 120);
    note->SetNextPiece(tied);
    CFakeStem stem;
    stem.notes = {note};
    stem.measure = f.M(0);
    CMidiStaccatoTenuto staccato(-1, true);
    staccato.SetStem(&stem);
    f.M(0)->RenderGroups();
    EXPECT_EQ(TimingOf(note), (Timing{360, 120, 360, 120}));
    EXPECT_EQ(note->GetNextPiece(), tied);
}

TEST(StaccatoTenuto, APieceAcrossTheBarlineIsTheGroupsAndStaysOutOfTheWrittenFile)
{
    CPerfDoc f;
    // The note ends at the barline, 420 + 60 = 480. A tenuto of 50% asks for 90 ticks, so 30 of
    // them have to go into the next measure.
    CMidiNote* note = f.Note(0, 420, 60);
    CFakeStem stem;
    stem.notes = {note};
    stem.options[IPerformanceStem::kTenutoOption] = 50;
    stem.measure = f.M(0);
    {
        // The inner scope ends the group's life while the note and the stem live on, so the checks
        // after it see what its destructor leaves behind.
        CMidiStaccatoTenuto tenuto(-1, false);
        tenuto.SetStem(&stem);
        f.M(0)->RenderGroups();
        EXPECT_EQ(TimingOf(note), (Timing{420, 60, 420, 60})) << "the played length fills the measure";
        auto* piece = dynamic_cast<CMidiNote*>(note->GetNextPiece());
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->GetMeasure(), f.M(1));
        EXPECT_EQ(piece->GetLength(), 30);
        EXPECT_EQ(piece->GetOwnerGroup(), &tenuto);
        EXPECT_EQ(tenuto.Generated().Get(), (std::vector<CMidiTrackEvent*>{piece}));
        EXPECT_TRUE(piece->IsWritten(0));
        EXPECT_FALSE(piece->IsWritten(1)) << "made by a group: left out of the notation-mode file";
        EXPECT_TRUE(note->IsWritten(1));
        // Leaving a note deletes only the pieces in that note's measure.
        tenuto.RemoveNote(note);
        // The note is in measure 0 but the piece is in measure 1, so the piece survives this call
        // and goes only with the group.
        EXPECT_EQ(note->GetNextPiece(), piece);
    }
    // The group going takes its piece along.
    EXPECT_EQ(note->GetNextPiece(), nullptr);
    EXPECT_TRUE(f.Notes(1).empty());
    EXPECT_NE(note->GetEndEvent(), nullptr) << "the note owns its note-off again";
}

TEST(Crescendo, VelocitiesFollowTheStarts)
{
    struct Case {
        int begin, end;
        std::vector<std::int32_t> starts;
        std::vector<int> expected;
    };
    // Velocity is interpolated by start tick between the first and the last note, not by the
    // note's index: at 100 of 240 ticks, 40 + 60 * 100 / 240 = 65. From 0 to 200 the same tick
    // gives 83, and the last note is held at 127. Equal starts leave no distance to divide by, and
    // all notes take the begin value. Equal begin and end velocities leave the notes at their own
    // 85.
    for (const Case& c : {Case{40, 100, {0, 120, 240}, {40, 70, 100}}, Case{100, 40, {0, 120, 240}, {100, 70, 40}},
                          Case{40, 100, {0, 0, 0}, {40, 40, 40}}, Case{70, 70, {0, 120, 240}, {85, 85, 85}},
                          Case{0, 200, {0, 100, 240}, {0, 83, 127}}, Case{40, 100, {0, 100, 240}, {40, 65, 100}}}) {
        CPerfDoc f;
        CFakeDynamics span;
        span.begin = c.begin;
        span.end = c.end;
        CMidiCrescendo crescendo(-1);
        crescendo.LinkScorePartner(&span);
        std::vector<CMidiNote*> notes;
        for (std::size_t i = 0; i < c.starts.size(); ++i) {
            notes.push_back(f.Note(0, c.starts[i], 60, 60 + static_cast<int>(i)));
            crescendo.AddNote(notes.back());
        }
        f.M(0)->RenderGroups();
        for (std::size_t i = 0; i < notes.size(); ++i)
            EXPECT_EQ(notes[i]->GetVelocity(), c.expected[i]) << c.begin << "->" << c.end << " note " << i;
        // The link is undone while the group and the span both still exist.
        crescendo.Unlink();
    }
}

TEST(Crescendo, ASpanAcrossMeasuresAndAGoneSpan)
{
    CPerfDoc f;
    CFakeDynamics span;
    CMidiCrescendo crescendo(-1);
    crescendo.LinkScorePartner(&span);
    CMidiNote* first = f.Note(0, 0, 120);
    CMidiNote* last = f.Note(1, 0, 120);
    crescendo.AddNote(first);
    crescendo.AddNote(last);
    // Measure 1 is rendered first on purpose. Its note gets the end value 100 because the group
    // counts its notes across both measures; judged by measure 1 alone, it would be the first note
    // and get 40.
    f.M(1)->RenderGroups();
    EXPECT_EQ(first->GetVelocity(), 85) << "only the measure rendered changes";
    EXPECT_EQ(last->GetVelocity(), 100);
    f.M(0)->RenderGroups();
    EXPECT_EQ(first->GetVelocity(), 40);

    crescendo.Unlink();
    // The earlier rendering left 40 on the note. Putting 85 back makes the next check meaningful,
    // since a group that still worked would set 40 again.
    first->SetPlayedVelocity(85, true);
    f.M(0)->RenderGroups();
    EXPECT_EQ(first->GetVelocity(), 85) << "without its line the group does nothing";
}

TEST(Slur, NotesAreLengthenedUpToTheEndOfTheLastNote)
{
    struct Case {
        bool off;
        int percentage;
        std::vector<std::int32_t> expected;
    };
    // Each note grows by the percentage, 120 + 20% = 144, but may not sound past the end of the
    // last note, 240 + 120 = 360. With 127% the first note reaches 272, while the second, starting
    // at 120, is cut from 272 to 240. The last note never grows.
    for (const Case& c : {Case{false, 20, {144, 144, 120}}, Case{true, 20, {120, 120, 120}},
                          Case{false, 0, {120, 120, 120}}, Case{false, 127, {272, 240, 120}}}) {
        CPerfDoc f;
        CFakeSlur slur;
        slur.off = c.off;
        slur.percentage = c.percentage;
        CMidiSlur group(-1);
        group.LinkScorePartner(&slur);
        std::vector<CMidiNote*> notes;
        for (std::int32_t start : {0, 120, 240}) {
            notes.push_back(f.Note(0, start, 120));
            group.AddNote(notes.back());
        }
        f.M(0)->RenderGroups();
        for (std::size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(notes[i]->GetLength(), c.expected[i]) << c.percentage << " note " << i;
            EXPECT_EQ(notes[i]->GetWrittenLength(), 120);
        }
        group.Unlink();
    }
}

TEST(Slur, ALengthenedNoteCrossesTheBarlineInAPieceOfTheGroup)
{
    CPerfDoc f;
    CFakeSlur slur;
    CMidiSlur group(-1);
    group.LinkScorePartner(&slur);
    CMidiNote* a = f.Note(0, 360, 120);
    CMidiNote* b = f.Note(1, 0, 120);
    group.AddNote(a);
    group.AddNote(b);
    // At the fixture's 20%, a grows from 120 to 144 ticks and passes the barline by 24. Rendering
    // measure 0 alone is enough to create the piece in measure 1.
    f.M(0)->RenderGroups();
    auto* piece = dynamic_cast<CMidiNote*>(a->GetNextPiece());
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->GetMeasure(), f.M(1));
    EXPECT_EQ(piece->GetLength(), 24);
    EXPECT_EQ(piece->GetOwnerGroup(), &group);
    // The slur leaving the note's measure deletes the piece it made there.
    group.RemoveNote(b);
    // The piece lay in b's measure, so removing b takes it away although it continued a, and a's
    // chain must not keep pointing to it.
    EXPECT_EQ(a->GetNextPiece(), nullptr);
    EXPECT_TRUE(group.Generated().Get().empty());
    group.Unlink();
}

TEST(Arpeggio, AChordIsRolled)
{
    struct Case {
        bool downwards;
        int spread;
        std::vector<int> pitches;
        std::vector<std::int32_t> starts;  // in the order of `pitches`
    };
    // The spread is in 128ths of the chord's length and is shared out among the distinct pitches:
    // 120 * 64 / 128 = 60, which is a step of 20 for three pitches and 15 for four. Two heads on
    // pitch 60 start together, so that chord has two steps of 30. Downwards, the highest note
    // comes first.
    for (const Case& c : {Case{false, 64, {60, 64, 67}, {0, 20, 40}}, Case{true, 64, {60, 64, 67}, {40, 20, 0}},
                          Case{false, 64, {60, 60, 67}, {0, 0, 30}}, Case{false, 0, {60, 64, 67}, {0, 0, 0}},
                          Case{false, 128, {60, 64}, {0, 60}}, Case{false, 64, {60, 64, 67, 72}, {0, 15, 30, 45}}}) {
        CPerfDoc f;
        CMidiArpeggio arpeggio(-1);
        std::vector<CMidiNote*> notes;
        for (int pitch : c.pitches) {
            notes.push_back(f.Note(0, 0, 120, pitch));
            arpeggio.AddMidiNote(notes.back());
        }
        arpeggio.SetTiming(c.spread, c.downwards, true);
        EXPECT_EQ(arpeggio.GetKind(), 10);
        f.M(0)->RenderGroups();
        for (std::size_t i = 0; i < notes.size(); ++i) {
            // A delayed note gives up as much length as it waits, so all notes still end together
            // at 120.
            EXPECT_EQ(TimingOf(notes[i]), (Timing{c.starts[i], 120 - c.starts[i], 0, 120}))
                << c.spread << (c.downwards ? " down" : " up") << " pitch " << c.pitches[i];
        }
    }
}

TEST(Arpeggio, NothingForMixedStartsOnePitchOrALaterMemberOfAChain)
{
    struct Case {
        const char* name;
        std::vector<std::int32_t> starts;
        std::vector<int> pitches;
        bool plays;
    };
    // The third chord could be rolled, with 67 starting at 30; only the false passed as the last
    // argument of SetTiming prevents it. In the first case the notes end together at 120 but start
    // apart, which is enough to rule out a roll.
    for (const Case& c : {Case{"mixed starts", {0, 10}, {60, 64}, true}, Case{"one pitch", {0, 0}, {60, 60}, true},
                          Case{"later member", {0, 0}, {60, 67}, false}}) {
        CPerfDoc f;
        CMidiArpeggio arpeggio(-1);
        std::vector<CMidiNote*> notes;
        for (std::size_t i = 0; i < c.starts.size(); ++i) {
            notes.push_back(f.Note(0, c.starts[i], 120 - c.starts[i], c.pitches[i]));
            arpeggio.AddMidiNote(notes.back());
        }
        arpeggio.SetTiming(64, false, c.plays);
        f.M(0)->RenderGroups();
        for (std::size_t i = 0; i < notes.size(); ++i)
            EXPECT_EQ(TimingOf(notes[i]), (Timing{c.starts[i], 120 - c.starts[i], c.starts[i], 120 - c.starts[i]}))
                << c.name;
    }
}

TEST(Arpeggio, RendersAfterTheLengthGroups)
{
    // The staccato (kind 7) halves both notes before the roll spreads over the shortened chord.
    CPerfDoc f;
    CMidiNote* low = f.Note(0, 0, 120, 60);
    CMidiNote* high = f.Note(0, 0, 120, 64);
    // The arpeggio gets its notes before the staccato exists, so rendering the groups in the order
    // they joined would give a different result from the one expected below.
    CMidiArpeggio arpeggio(-1);
    arpeggio.AddMidiNote(low);
    arpeggio.AddMidiNote(high);
    arpeggio.SetTiming(128, false, true);
    CFakeStem stem;
    stem.notes = {low, high};
    stem.measure = f.M(0);
    CMidiStaccatoTenuto staccato(-1, true);
    staccato.SetStem(&stem);
    f.M(0)->RenderGroups();
    EXPECT_EQ(TimingOf(low), (Timing{0, 60, 0, 120}));
    // The shortened chord lasts 60 ticks, and spread 128 over two pitches makes a step of 30,
    // leaving 30 to play. Rolling first would have started this note at 60.
    EXPECT_EQ(TimingOf(high), (Timing{30, 30, 0, 120}));
}

}  // namespace
