#include "midi/convert/MidiToScoreConverter.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "MidiFixture.h"
#include "midi/MidiEvent.h"
#include "midi/convert/MidiToScoreOptions.h"

using namespace miditest;

namespace {

// One track of two 4/4 measures at division 120 (480 ticks a measure), holding real notes.
struct CQuantizeDoc : CTrackDoc {
    CQuantizeDoc() : CTrackDoc(1, 2) {}
    CMidiNote* Note(int measure, std::int32_t start, std::int32_t length, int pitch = 60)
    {
        auto* note = new CMidiNote(midi->NextObjectId(), pitch, 100, start, length);
        M(measure)->AddEvent(note);
        track->SetNoteLength(note, length);
        return note;
    }
    CMidiToScoreConverter Converter(int lengthMode) const
    {
        CMidiToScoreConverter converter;
        converter.lengthMode = lengthMode;
        return converter;
    }
};

struct Placed {
    std::int32_t time;
    std::int32_t length;
    bool operator==(const Placed&) const = default;
};

Placed Where(const CMidiNote* note)
{
    return {note->GetAbsoluteTime(), note->GetTiedChainDuration(0)};
}

std::ostream& operator<<(std::ostream& out, const Placed& placed)
{
    return out << "@" << placed.time << "+" << placed.length;
}

bool Contains(const CMidiMeasure* measure, const CMidiTrackEvent* event)
{
    return measure->IndexOfEvent(event) >= 0;
}

TEST(MidiQuantize, NoteOnNoteOffRoundsStartsAndEndsToTheNearestGridLineHalfDown)
{
    struct Case {
        std::int32_t start, length;
        Placed expected;
    };
    const Case cases[] = {
        {44, 50, {30, 60}},    // 44 mod 30 = 14, not above 15; the end 94 rounds to 90
        {46, 50, {60, 30}},    // 16 is above 15; the end 96 rounds to 90
        {45, 45, {30, 60}},    // exactly half rounds down; the end 90 stays
        {100, 4, {90, 30}},    // start and end round to the same line: the note keeps one grid step
        {470, 40, {480, 30}},  // into the next measure
        {475, 4, {480, 30}},   // a short note into the next measure keeps one step there
    };
    for (const Case& c : cases) {
        CQuantizeDoc f;
        CMidiNote* note = f.Note(0, c.start, c.length);
        f.Converter(CMidiToScoreConverter::kJustify).QuantizeOnOffAllParts(*f.midi, 30, 30);
        EXPECT_EQ(Where(note), c.expected) << c.start << "+" << c.length;
        const int measure = c.expected.time >= 480 ? 1 : 0;
        EXPECT_TRUE(Contains(f.M(measure), note));
        ASSERT_NE(note->GetLastTiedNote()->GetEndEvent(), nullptr);
        EXPECT_EQ(note->GetLastTiedNote()->GetEndEvent()->GetAbsoluteTime(), c.expected.time + c.expected.length);
    }
}

TEST(MidiQuantize, NoteOnNoteDurationRoundsLengthsByTheLengthMode)
{
    struct Case {
        int mode;
        std::int32_t length;
        std::int32_t expected;
    };
    // A length that rounds to nothing keeps the shortest the grid gives: no note is lost.
    const Case cases[] = {
        {CMidiToScoreConverter::kJustify, 45, 30},  {CMidiToScoreConverter::kShorten, 45, 30},
        {CMidiToScoreConverter::kLengthen, 45, 60}, {CMidiToScoreConverter::kJustify, 46, 60},
        {CMidiToScoreConverter::kShorten, 10, 30},  {CMidiToScoreConverter::kJustify, 10, 30},
        {CMidiToScoreConverter::kLengthen, 10, 30}, {CMidiToScoreConverter::kLengthen, 60, 60},
    };
    for (const Case& c : cases) {
        CQuantizeDoc f;
        CMidiNote* note = f.Note(0, 44, c.length);
        f.Converter(c.mode).QuantizeOnDurationAllParts(*f.midi, 30, 30);
        ASSERT_TRUE(Contains(f.M(0), note)) << "mode " << c.mode << " length " << c.length;
        EXPECT_EQ(Where(note), (Placed{30, c.expected})) << "mode " << c.mode << " length " << c.length;
    }
}

TEST(MidiQuantize, NotesOfOneKeyThatRoundToOneStartGoApart)
{
    // Fast repeated notes: the second of two notes of one key that round to one grid line takes the next free
    // line; a note of another key may start with either.
    struct Case {
        std::vector<std::pair<std::int32_t, int>> notes;  // start, key; each 10 ticks long
        std::vector<std::int32_t> expected;                // the starts after quantising
    };
    const Case cases[] = {
        {{{0, 60}, {10, 60}}, {0, 30}},
        {{{0, 60}, {10, 64}}, {0, 0}},
        {{{10, 60}, {10, 60}}, {0, 0}},  // a unison stays one
        {{{30, 60}, {40, 60}, {50, 60}}, {30, 60, 90}},
        {{{470, 60}, {475, 60}}, {480, 510}},
    };
    for (const Case& c : cases) {
        CQuantizeDoc f;
        std::vector<CMidiNote*> notes;
        for (const auto& [start, key] : c.notes)
            notes.push_back(f.Note(0, start, 10, key));
        f.Converter(CMidiToScoreConverter::kJustify).QuantizeOnOffAllParts(*f.midi, 30, 30);
        for (std::size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(Where(notes[i]).time, c.expected[i]) << "note " << i << " of case " << &c - cases;
            EXPECT_EQ(Where(notes[i]).length, 30) << "note " << i << " of case " << &c - cases;
        }
    }
}

TEST(MidiQuantize, ATrackAloneIsQuantisedByDuration)
{
    // As when a recording stops: one track, starts and lengths on one grid, the other tracks untouched.
    CTrackDoc f(2, 1);
    auto add = [&](CMidiTrack* track, std::int32_t start, std::int32_t length) {
        auto* note = new CMidiNote(f.midi->NextObjectId(), 60, 100, start, length);
        track->GetMeasureByIndex(0)->AddEvent(note);
        return note;
    };
    CMidiNote* recorded = add(f.part->GetTrack(1), 44, 50);
    CMidiNote* other = add(f.part->GetTrack(2), 44, 50);
    CMidiToScoreConverter converter;
    converter.tolerance = 10;
    converter.QuantizeTrack(*f.part->GetTrack(1), 30, 30);
    EXPECT_EQ(Where(recorded), (Placed{30, 60}));  // 50 is nearer 60 than 30
    EXPECT_EQ(Where(other), (Placed{44, 50}));
}

TEST(MidiQuantize, ATieChainIsQuantisedWholeAndLaidOutAgain)
{
    CQuantizeDoc f;
    CMidiNote* note = f.Note(0, 400, 130);  // 400..530, tied into the second measure
    ASSERT_NE(note->GetNextPiece(), nullptr);
    f.Converter(CMidiToScoreConverter::kJustify).QuantizeOnDurationAllParts(*f.midi, 120, 120);
    EXPECT_EQ(Where(note), (Placed{360, 120}));
    EXPECT_EQ(note->GetNextPiece(), nullptr) << "the chain now ends inside the first measure";
    EXPECT_EQ(f.M(1)->GetEventCount(), 0);
}

TEST(MidiQuantize, OtherEventsMoveToTheStartGrid)
{
    CQuantizeDoc f;
    CTestEvent* controller = f.AddEvent(f.M(0), CMidiTrackEvent::kController, 50, 7, 100);
    CTestEvent* onGrid = f.AddEvent(f.M(0), CMidiTrackEvent::kController, 90, 7, 90);
    f.Converter(CMidiToScoreConverter::kJustify).QuantizeOnOffAllParts(*f.midi, 30, 30);
    EXPECT_EQ(controller->GetAbsoluteTime(), 60);
    EXPECT_EQ(onGrid->GetAbsoluteTime(), 90);
}

TEST(MidiQuantize, SelectedOnlyMovesTheMarkedEvents)
{
    CQuantizeDoc f;
    CMidiNote* marked = f.Note(0, 44, 50);
    CMidiNote* other = f.Note(0, 200, 50);
    marked->SetState(1);
    CMidiToScoreConverter converter = f.Converter(CMidiToScoreConverter::kJustify);
    converter.selectedOnly = 1;
    converter.QuantizeOnOffAllParts(*f.midi, 30, 30);
    EXPECT_EQ(Where(marked), (Placed{30, 60}));
    EXPECT_EQ(Where(other), (Placed{200, 50}));
}

TEST(MidiQuantize, WithATransactionTheQuantisationIsUndoneAndRedoneWhole)
{
    CQuantizeDoc f;
    CMidiNote* first = f.Note(0, 44, 50);
    CMidiNote* shortest = f.Note(0, 100, 10);
    CMidiNote* held = f.Note(0, 400, 130);
    f.AddEvent(f.M(1), CMidiTrackEvent::kController, 50, 7, 100);
    const std::string before = EventTable(*f.midi);
    CMidiToScoreConverter converter = f.Converter(CMidiToScoreConverter::kShorten);
    converter.transaction = &f.T();
    f.T().Begin(44140);
    converter.QuantizeOnDurationAllParts(*f.midi, 60, 60);
    f.T().End();
    const std::string after = EventTable(*f.midi);
    EXPECT_NE(after, before);

    // The two short notes keep one grid step each (shortened, both would have none), the long one moves.
    EXPECT_EQ(Where(first), (Placed{60, 60}));
    EXPECT_EQ(Where(shortest), (Placed{120, 60}));
    EXPECT_EQ(Where(held), (Placed{420, 120}));
    EXPECT_EQ(f.M(0)->GetEventCount(), 5) << "three notes, two of their note-offs";
    EXPECT_EQ(f.M(1)->GetEvent(0)->GetStart(), 0) << "the tied piece";

    ASSERT_TRUE(f.Stack().Undo());
    EXPECT_EQ(EventTable(*f.midi), before);
    ASSERT_TRUE(f.Stack().Redo());
    EXPECT_EQ(EventTable(*f.midi), after);
}

TEST(MidiQuantize, ARecognisedTupletGroupIsNotStraightened)
{
    // Grid 30 with a tolerance of 10: two notes of 62 ticks form a group (each rounds to 60 on the tuplet unit
    // of 20, and 120 lies on the grid), so they keep their times; quantised straight they would move.
    for (bool interpret : {true, false}) {
        CQuantizeDoc f;
        CMidiNote* first = f.Note(0, 0, 62);
        CMidiNote* second = f.Note(0, 62, 62);
        CMidiNote* late = f.Note(0, 304, 50);  // a lone note after the group is quantised either way
        CMidiToScoreConverter converter = f.Converter(CMidiToScoreConverter::kJustify);
        converter.tolerance = 10;
        converter.interpretTuplets = interpret ? 1 : 0;
        EXPECT_EQ(converter.FindTupletNotes(*f.M(0), 30).size(), 2u);
        converter.QuantizeOnOffAllParts(*f.midi, 30, 30);
        if (interpret) {
            EXPECT_EQ(Where(first), (Placed{0, 62}));
            EXPECT_EQ(Where(second), (Placed{62, 62}));
        } else {
            EXPECT_EQ(Where(first), (Placed{0, 60}));
            EXPECT_EQ(Where(second), (Placed{60, 60}));
        }
        EXPECT_EQ(Where(late), (Placed{300, 60}));
    }
}

TEST(MidiQuantize, NotesOffTheTupletGridFormNoGroup)
{
    CQuantizeDoc f;
    f.Note(0, 0, 45);
    f.Note(0, 45, 45);
    CMidiToScoreConverter converter = f.Converter(CMidiToScoreConverter::kJustify);
    converter.tolerance = 10;
    EXPECT_TRUE(converter.FindTupletNotes(*f.M(0), 30).empty());
    converter.tolerance = 0;  // without tolerance nothing is near anything
    f.Note(1, 0, 60);
    f.Note(1, 60, 60);
    EXPECT_TRUE(converter.FindTupletNotes(*f.M(1), 30).empty());
}

struct ChordCase {
    int mode;
    std::int32_t first;   // the common length of the first chord after the pass
    std::int32_t second;  // of the last chord
};

// The grid of the chord pass in the tests below: lengths within 60 ticks of each other are evened out, and a note
// that sounds into the next chord by 60 ticks at most ends where that starts.
constexpr std::int32_t kChordGrid = 60;

TEST(MidiChordPass, ChordsWithinAGridStepGetOneLengthAndAreCutWhereTheNextStarts)
{
    const ChordCase cases[] = {
        {CMidiToScoreConverter::kJustify, 120, 60},
        {CMidiToScoreConverter::kLengthen, 140, 70},
        {CMidiToScoreConverter::kShorten, 100, 50},
    };
    for (const ChordCase& c : cases) {
        // Alone: the first chord of 100, 120 and 140 ticks is evened out; the next chord starts far enough.
        CQuantizeDoc f;
        CMidiNote* a = f.Note(0, 0, 100, 60);
        CMidiNote* b = f.Note(0, 0, 120, 64);
        CMidiNote* d = f.Note(0, 0, 140, 67);
        CMidiNote* e = f.Note(0, 240, 50, 60);
        CMidiNote* g = f.Note(0, 240, 70, 64);
        f.Converter(c.mode).ApplyToAllParts(*f.midi, true, kChordGrid);
        for (CMidiNote* note : {a, b, d})
            EXPECT_EQ(Where(note), (Placed{0, c.first})) << "mode " << c.mode;
        for (CMidiNote* note : {e, g})
            EXPECT_EQ(Where(note), (Placed{240, c.second})) << "mode " << c.mode;
    }
    for (const ChordCase& c : cases) {
        // The next chord starts at 110: the first chord is cut there when it still sounds. The last chord's
        // notes lie 200 ticks apart: each keeps its length.
        CQuantizeDoc f;
        CMidiNote* a = f.Note(0, 0, 100, 60);
        CMidiNote* b = f.Note(0, 0, 120, 64);
        CMidiNote* d = f.Note(0, 0, 140, 67);
        CMidiNote* e = f.Note(0, 110, 500, 60);
        CMidiNote* g = f.Note(0, 110, 300, 64);
        f.Converter(c.mode).ApplyToAllParts(*f.midi, true, kChordGrid);
        for (CMidiNote* note : {a, b, d})
            EXPECT_EQ(Where(note).length, std::min(c.first, 110)) << "mode " << c.mode;
        EXPECT_EQ(Where(e), (Placed{110, 500})) << "mode " << c.mode;
        EXPECT_EQ(Where(g), (Placed{110, 300})) << "mode " << c.mode;
    }
}

TEST(MidiChordPass, ANoteHeldUnderMovingNotesKeepsItsLength)
{
    // A bass note of 540 ticks under eighths of 60: it sounds past each next start by far more than a grid step
    // and keeps its length (the notation ties it through the eighths); the eighths are not evened out with it.
    CQuantizeDoc f;
    CMidiNote* bass = f.Note(0, 0, 540, 36);
    std::vector<CMidiNote*> eighths;
    for (int i = 0; i < 8; ++i)
        eighths.push_back(f.Note(0, i * 60, 60, 60 + i));
    for (int mode : {CMidiToScoreConverter::kJustify, CMidiToScoreConverter::kLengthen, CMidiToScoreConverter::kShorten}) {
        f.Converter(mode).ApplyToAllParts(*f.midi, true, kChordGrid);
        EXPECT_EQ(Where(bass), (Placed{0, 540})) << "mode " << mode;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(Where(eighths[static_cast<std::size_t>(i)]), (Placed{i * 60, 60})) << "mode " << mode;
    }
}

TEST(MidiChordPass, AChordHeldOverTheBarlineIsCutOnlyByAGridStep)
{
    // Measures of 480 ticks. A cluster from 360 to 600 held over the barline, and a chord at 540 in the next
    // measure: the cluster sounds into it by 60 ticks, a grid step, and ends there, still tied over the barline.
    CQuantizeDoc f;
    std::vector<CMidiNote*> cluster;
    for (int pitch : {60, 62, 64, 65, 67})
        cluster.push_back(f.Note(0, 360, 240, pitch));
    CMidiNote* high = f.Note(1, 60, 120, 72);
    f.Converter(CMidiToScoreConverter::kJustify).ApplyToAllParts(*f.midi, true, kChordGrid);
    for (CMidiNote* note : cluster)
        EXPECT_EQ(Where(note), (Placed{360, 180})) << note->GetPitch();
    EXPECT_EQ(Where(high), (Placed{540, 120}));

    // A chord on the next barline, 120 ticks before the cluster ends: with a grid of 120 the cluster ends there
    // and nothing of it is left in that measure; with the grid of 60 it keeps its length.
    for (const auto& [grid, length] : {std::pair{120, 120}, std::pair{kChordGrid, 240}}) {
        CQuantizeDoc g;
        CMidiNote* held = g.Note(0, 360, 240, 60);
        CMidiNote* downbeat = g.Note(1, 0, 120, 72);
        g.Converter(CMidiToScoreConverter::kJustify).ApplyToAllParts(*g.midi, true, grid);
        EXPECT_EQ(Where(held), (Placed{360, length})) << "grid " << grid;
        EXPECT_EQ(held->GetNextPiece() != nullptr, length > 120) << "grid " << grid;
        EXPECT_EQ(Where(downbeat), (Placed{480, 120})) << "grid " << grid;
    }

    // A chord that starts after the cluster has ended leaves it whole.
    CQuantizeDoc h;
    CMidiNote* whole = h.Note(0, 360, 240, 60);
    h.Note(1, 240, 120, 72);
    h.Converter(CMidiToScoreConverter::kJustify).ApplyToAllParts(*h.midi, true, kChordGrid);
    EXPECT_EQ(Where(whole), (Placed{360, 240}));
}

TEST(MidiChordPass, WithoutEqualisingOnlyTheCutIsDone)
{
    CQuantizeDoc f;
    CMidiNote* a = f.Note(0, 0, 100, 60);
    CMidiNote* b = f.Note(0, 0, 140, 64);
    CMidiNote* c = f.Note(0, 120, 200, 67);
    CMidiNote* d = f.Note(0, 120, 20, 69);
    f.Converter(CMidiToScoreConverter::kJustify).ApplyToAllParts(*f.midi, false, kChordGrid);
    EXPECT_EQ(Where(a), (Placed{0, 100})) << "a note that ends before the next chord is not lengthened";
    EXPECT_EQ(Where(b), (Placed{0, 120}));
    EXPECT_EQ(Where(c), (Placed{120, 200}));
    EXPECT_EQ(Where(d), (Placed{120, 20}));
}

TEST(MidiConversionOptions, GridChoicesInTicks)
{
    CMidiDoc f;  // division 120
    const std::int32_t expected[kMidiGridChoiceCount] = {3, 480, 240, 120, 60, 40, 30, 20, 15, 10};
    for (int choice = 0; choice < kMidiGridChoiceCount; ++choice)
        EXPECT_EQ(GridChoiceTicks(*f.midi, choice), expected[choice]) << choice;
    EXPECT_EQ(GridChoiceTicks(*f.midi, 42), 30) << "an unknown choice is the default 1/16";

    CMidiToScoreOptions options;
    EXPECT_EQ(options.NoteOnGridTicks(*f.midi), 30);
    options.noQuantization = true;
    options.durationGrid = 2;
    EXPECT_EQ(options.NoteOnGridTicks(*f.midi), 3) << "\"None\" takes grid choice 0";
    EXPECT_EQ(options.DurationGridTicks(*f.midi), 3);

    ASSERT_TRUE(f.midi->SetDivision(24));
    EXPECT_EQ(GridChoiceTicks(*f.midi, 0), 1) << "a grid is never below one tick";
    std::int32_t remainder = -1;
    EXPECT_EQ(DottedDurationToTicks(*f.midi, 2, 3, 4, 1, &remainder), 24);  // 2/3 of a dotted quarter of 36
    EXPECT_EQ(remainder, 0);
    EXPECT_EQ(DottedDurationToTicks(*f.midi, 1, 7, 4, 2, &remainder), 6);  // 42 / 7
    EXPECT_EQ(DottedDurationToTicks(*f.midi, 1, 5, 4, 0, &remainder), 4);
    EXPECT_EQ(remainder, 4);
}

TEST(MidiConversionOptions, NoneStillQuantisesToTheFinestGrid)
{
    CQuantizeDoc f;
    CMidiNote* note = f.Note(0, 44, 50);
    CMidiToScoreOptions options;
    options.noQuantization = true;
    options.maxVoiceIndex = 1;
    PrepareMidiForConversion(*f.midi, options);
    EXPECT_EQ(Where(note), (Placed{45, 48}));  // grid 3, tolerance 1
}

// A format-0 model: everything on the master track, a chord on channel 0 and a drum note on channel 9.
struct CFormat0Doc : CMidiDoc {
    explicit CFormat0Doc(int format)
    {
        part = MakePart(0, 1);
        CMidiMeasure* master = part->GetTrack(0)->GetMeasureByIndex(0);
        CMidiInstrument* piano = midi->GetInstrumentList().CreateInstrument();
        piano->SetChannel(0);
        CMidiInstrument* drums = midi->GetInstrumentList().CreateInstrument();
        drums->SetChannel(9);
        const struct {
            int pitch;
            std::int32_t start, length;
            CMidiInstrument* instrument;
        } notes[] = {{60, 44, 50, piano}, {64, 44, 70, piano}, {38, 100, 20, drums}};
        for (const auto& n : notes) {
            auto* note = new CMidiNote(midi->NextObjectId(), n.pitch, 100, n.start, n.length);
            note->SetInstrument(n.instrument);
            master->AddEvent(note);
            this->notes.push_back(note);
        }
        midi->SetFileFormat(format);
    }
    CMidiPart* part;
    std::vector<CMidiNote*> notes;
};

TEST(MidiConversionOptions, OnlyFormat0DataIsSplit)
{
    CFormat0Doc format0(0);
    SplitFormat0ForConversion(*format0.midi, true);
    EXPECT_EQ(format0.part->GetTrackCount(), 3) << "the master track and one track per channel";
    EXPECT_EQ(format0.midi->GetFileFormat(), 1);

    CFormat0Doc oneTrack(0);
    SplitFormat0ForConversion(*oneTrack.midi, false);
    EXPECT_EQ(oneTrack.part->GetTrackCount(), 2);

    CFormat0Doc format1(1);
    const std::string before = Picture(*format1.midi);
    SplitFormat0ForConversion(*format1.midi, true);
    EXPECT_EQ(format1.part->GetTrackCount(), 1) << "format 1 is not split";
    EXPECT_EQ(Picture(*format1.midi), before);
}

TEST(MidiConversionOptions, PreparingQuantisesEvensChordsAndSplits)
{
    CFormat0Doc f(0);
    CMidiToScoreOptions options;  // NoteOn / NoteOff at 1/16, justify, one voice, by channel
    PrepareMidiForConversion(*f.midi, options);
    ASSERT_EQ(f.part->GetTrackCount(), 3);
    // Quantised: the chord to 30 with 60 and 90 ticks, the drum note to 90 with 30. Evened out to 75 and cut at
    // the drum note's start: 60.
    EXPECT_EQ(Where(f.notes[0]), (Placed{30, 60}));
    EXPECT_EQ(Where(f.notes[1]), (Placed{30, 60}));
    EXPECT_EQ(Where(f.notes[2]), (Placed{90, 30}));
    EXPECT_EQ(f.notes[0]->GetTrack(), f.part->GetTrack(1));
    EXPECT_EQ(f.notes[1]->GetTrack(), f.part->GetTrack(1));
    EXPECT_EQ(f.notes[2]->GetTrack(), f.part->GetTrack(2));
}

}  // namespace
