/*
 * Checks how the MIDI model turns measures, beats, score units and milliseconds into ticks and
 * back, and how bar positions hold up under edits. A part is a row of systems; a system's length
 * follows from the division, its time signature and its measure count, and its start is the sum of
 * the lengths before it. Tests build a small document, change one of these inputs, directly or
 * inside a transaction, and compare starts, event times or text with figures worked out by hand.
 * Undoable edits are put between Begin and End on the document's transaction, then run back and
 * forth on its stack. The time display setting is shared by the whole process, so the helper that
 * publishes it also withdraws it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "midi/MidiEventInsert.h"
#include "midi/MidiMetaEOT.h"
#include "midi/MidiSystem.h"
#include "midi/ScoreTwins.h"
#include "core/SettingsOwners.h"
#include "score/ScoreSyncObject.h"
#include "tests/midi/MidiFixture.h"
#include "undo/MidiStructureOps.h"

namespace {

using namespace miditest;

// An application settings store with the time display (setting 1282) given, published while it lives: the
// application's "time display in ticks" command stores 1 there, "measure, beat and tick" 0.
class CTickDisplay : public IPropertiesOwner {
public:
    explicit CTickDisplay(bool ticks)
    {
        // The setting is added before the store is published, so no reader can find the store
        // without it.
        CreateSettingSet();
        AddInt(1282, false, ticks ? 1 : 0);
        SetAppProperties(this);
    }
    // The shared pointer is cleared while this object is still whole; otherwise it would dangle,
    // and later tests would not see the default display.
    ~CTickDisplay() override { SetAppProperties(nullptr); }
};

// A score column whose longest measure has a given written length.
class CFakeColumn : public CScoreSyncObject, public IScoreColumnTwin {
public:
    explicit CFakeColumn(std::int64_t units) : m_units(units) {}
    std::int64_t GetWrittenLength() const override { return m_units; }

private:
    // Score units, 43008 to a quarter note: a column of 3 * 43008 units makes 360 ticks at
    // division 120.
    std::int64_t m_units;
};

// At division 120 an eighth is 60 ticks, so a 3/8 measure is 180. Setting values on one system
// carries them to the systems behind it, which is why the second system must be put back to 4/4
// before its three measures give 3 * 480 = 1440.
TEST(MidiTime, SystemLengthsFollowTheTimeSignature)
{
    CMidiDoc d;
    CMidiPart* part = d.MakePart(0, 3);
    CMidiSystem* s0 = part->GetSystem(0);
    ASSERT_TRUE(s0->SetTimeSignatureValues(3, 8, 24, 8));
    EXPECT_EQ(s0->GetTicksPerMeasure(), 180);
    EXPECT_EQ(s0->GetTicksPerBeat(), 60);
    EXPECT_EQ(part->GetSystem(2)->GetNumerator(), 3) << "the following systems take the values";
    CMidiSystem* s1 = part->GetSystem(1);
    s1->SetTimeSignatureValues(4, 4, 24, 8);
    s1->SetMeasureCount(3);
    EXPECT_EQ(s1->GetLengthTicks(), 1440);
    EXPECT_EQ(part->GetSystem(2)->GetStart(), 180 + 1440);
    EXPECT_EQ(s1->GetEndTick(), 180 + 1440);
    // Storing 0 would leave a system without length, and the next one would start at the same
    // tick.
    s1->SetMeasureCount(0);
    EXPECT_EQ(s1->GetMeasureCount(), 1) << "a count below 1 stores 1";
    EXPECT_EQ(part->GetSystem(2)->GetStart(), 180 + 480);
}

// The length has two sources: the signature (4/4 gives 480) or the linked column (three quarters
// give 360). Linking alone changes nothing; the flag switches the source, and the next system's
// start moves with it. The nominal length keeps answering from the signature.
TEST(MidiTime, ASystemThatDoesNotFollowItsSignatureTakesTheColumnLength)
{
    CMidiDoc d;
    CMidiPart* part = d.MakePart(0, 2);
    CMidiSystem* system = part->GetSystem(0);
    CFakeColumn column(3 * 43008);
    system->LinkScorePartner(&column);
    EXPECT_EQ(system->GetTicksPerMeasure(), 480) << "follows its signature by default";
    system->SetFollowsTimeSignature(false);
    EXPECT_EQ(system->GetTicksPerMeasure(), 360);
    EXPECT_EQ(system->GetNominalTicksPerMeasure(), 480);
    EXPECT_EQ(part->GetSystem(1)->GetStart(), 360);
    // The column is a local declared after the document and so is destroyed first; unlinking keeps
    // the system from pointing at a dead object.
    system->LinkScorePartner(nullptr);
}

TEST(MidiTime, ScoreUnitsAndTicksConvertAtEveryDivisionAFileCanHave)
{
    // The largest case multiplies 43008 * 1000 units by 32767, about 1.4e12, so a product formed
    // in 32 bits before dividing would overflow.
    const std::int32_t divisions[] = {1, 24, 96, 120, 192, 384, 480, 960, 1024, 15360, 32767};
    const std::int64_t quarters[] = {1, 26, 27, 100, 1000};
    for (std::int32_t division : divisions) {
        CMidiDoc d;
        CMidiPart* part = d.MakePart(0, 1);
        ASSERT_TRUE(d.midi->SetDivision(division));
        const CMidiSystem* system = part->GetSystem(0);
        EXPECT_EQ(system->GetTicksPerMeasure(), division * 4) << division;
        for (std::int64_t q : quarters) {
            EXPECT_EQ(system->ScoreUnitsToTicks(43008 * q), division * q) << division << " x " << q;
            EXPECT_EQ(system->TicksToScoreUnits(division * q), 43008 * q) << division << " x " << q;
        }
        // An eighth note of units at the division, truncated as the integer arithmetic does.
        EXPECT_EQ(system->ScoreUnitsToTicks(21504), division / 2) << division;
    }
}

// At division 1 an eighth is half a tick, which truncates to 0. TicksToBeats has to avoid dividing
// by that beat and hands all 7 ticks back as the rest. The measure is still 2 ticks, since four
// eighths are two quarters; working it out as four beats of 0 ticks would lose it.
TEST(MidiTime, BeatsOfSignaturesFinerThanATick)
{
    CMidiDoc d;
    CMidiPart* part = d.MakePart(0, 1);
    d.midi->SetDivision(1);
    CMidiSystem* system = part->GetSystem(0);
    system->SetTimeSignatureValues(4, 8, 24, 8);
    std::int32_t beats = -1, rest = -1;
    system->TicksToBeats(7, beats, rest);
    EXPECT_EQ(beats, 0) << "a beat of no ticks counts no beats";
    EXPECT_EQ(rest, 7);
    EXPECT_EQ(system->GetTicksPerMeasure(), 2);
}

// A zero or negative numerator, denominator or division would give lengths of nothing or a
// division by zero. The setters report false and leave the old values, so the part still ends at 2
// * 480 = 960.
TEST(MidiTime, DegenerateValuesAreRefusedWhereTheyEnter)
{
    CMidiDoc d;
    CMidiPart* part = d.MakePart(0, 2);
    CMidiSystem* system = part->GetSystem(0);
    EXPECT_FALSE(system->SetTimeSignatureValues(0, 4, 24, 8));
    EXPECT_FALSE(system->SetTimeSignatureValues(4, 0, 24, 8));
    EXPECT_FALSE(system->SetTimeSignatureValues(-3, 4, 24, 8));
    EXPECT_EQ(system->GetNumerator(), 4);
    EXPECT_EQ(system->GetDenominator(), 4);
    EXPECT_FALSE(d.midi->SetDivision(0));
    EXPECT_FALSE(d.midi->SetDivision(-120));
    EXPECT_EQ(d.midi->GetDivision(), 120);
    d.T().Begin(44201);
    EXPECT_FALSE(d.midi->ChangeDivisionWithUndo(d.T(), 0));
    // The operation is also added directly, past ChangeDivisionWithUndo, to show that it is
    // refused at this level too. With nothing accepted, End leaves no undo step behind.
    EXPECT_FALSE(d.T().Add(std::make_unique<COpMidiDivisionChg>(d.midi, 0)));
    d.T().End();
    EXPECT_EQ(d.Stack().GetUndoCount(), 0u);
    EXPECT_EQ(d.midi->GetDivision(), 120);
    EXPECT_EQ(part->GetEndTicks(), 960);
}

// Only the first two systems become 3/4, so the third starts at 2 * 360 = 720 and the fourth at
// 720 + 480 = 1200. The event placed in the third system is what stops the change from spreading;
// undo brings the fourth back to 3 * 480 = 1440.
TEST(MidiTime, ASignatureChangeStopsAtTheNextSystemWithItsOwnEvent)
{
    CMidiDoc d;
    CMidiPart* part = d.MakePart(0, 4);
    d.AddEvent(part->GetSystem(2)->GetFirstMeasure(), 0xFF, 0, CMidiTrackEvent::kMetaTimeSignature);
    ASSERT_NE(part->GetSystem(2)->GetTimeSignatureEvent(), nullptr);
    d.T().Begin(44201);
    part->GetSystem(0)->SetTimeSignatureWithUndo(d.T(), 3, 4, 24, 8);
    d.T().End();
    EXPECT_EQ(part->GetSystem(1)->GetNumerator(), 3);
    EXPECT_EQ(part->GetSystem(2)->GetNumerator(), 4);
    EXPECT_EQ(part->GetSystem(3)->GetNumerator(), 4);
    EXPECT_EQ(part->GetSystem(2)->GetStart(), 720);
    EXPECT_EQ(part->GetSystem(3)->GetStart(), 1200);
    ASSERT_TRUE(d.Stack().Undo());
    EXPECT_EQ(part->GetSystem(1)->GetNumerator(), 4);
    EXPECT_EQ(part->GetSystem(3)->GetStart(), 1440);
    ASSERT_TRUE(d.Stack().Redo());
    EXPECT_EQ(part->GetSystem(3)->GetStart(), 1200);
}

// Four 4/4 systems of one measure at division 120.
struct CFourBars : CMidiDoc {
    // The bars start at 0, 480, 960 and 1440, and the part ends at 1920; a beat is 120 ticks.
    CFourBars() { part = MakePart(0, 4); }
    CMidiPart* part;
};

// Measure and beat count from 1, the tick from 0, so "3:2" is 2 * 480 + 120 = 1080. A beat beyond
// the measure runs on ("2:5" is 480 + 4 * 120 = 960), and so does a measure beyond the last bar
// ("9:1" is 8 * 480). A space is accepted before a number but not before the colon, and text
// without a beat gives -1.
TEST(MidiTime, ParseTimeTable)
{
    CFourBars f;
    const struct {
        const char* text;
        std::int32_t ticks;
    } cases[] = {
        {"3:2", 1080},    {"3:2:0", 1080}, {"1:1:5", 5},     {"1:1", 0},       {"0:1", -1},
        {"2:0", -1},      {"3:2:-1", -1},  {"2:5", 960},     {"9:1", 3840},    {"4:4:119", 1919},
        {" 2: 1", 480},   {" 2 : 1", -1},  {"", -1},         {"x", -1},        {"3", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(f.part->ParseTime(c.text), c.ticks) << '"' << c.text << '"';
    EXPECT_EQ(f.midi->ParseTime("3:2"), 1080);
}

// With the tick display on, the text is read as a plain number: leading digits count and the
// remainder is dropped ("12abc" is 12). Empty text means 0 here, though it is an error in the
// measure form. Negative numbers and those too large for 32 bits give -1.
TEST(MidiTime, ParseTimeInTicks)
{
    CFourBars f;
    CTickDisplay ticks(true);
    const struct {
        const char* text;
        std::int32_t ticks;
    } cases[] = {{"480", 480}, {"", 0}, {"abc", -1}, {"0x", -1}, {"12abc", 12}, {"0", 0}, {"-5", -1},
                 {"99999999999", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(f.part->ParseTime(c.text), c.ticks) << '"' << c.text << '"';
    EXPECT_EQ(f.part->FormatTime(1080), "1080");
}

// The application's time-display setting (1282) chooses the form; without a settings store times are shown as
// measure, beat and tick.
TEST(MidiTime, TheApplicationsTimeDisplaySettingChoosesTicksOrMeasures)
{
    CFourBars f;
    // Each pass destroys its store before the next is built, so the checks after the loop run with
    // none published.
    for (const bool inTicks : {true, false}) {
        CTickDisplay display(inTicks);
        EXPECT_EQ(CMidiPart::IsTimeDisplayInTicks(), inTicks);
        EXPECT_EQ(f.part->FormatTime(1080), inTicks ? "1080" : "3:2:0000");
    }
    EXPECT_FALSE(CMidiPart::IsTimeDisplayInTicks());
    EXPECT_EQ(f.part->FormatTime(1080), "3:2:0000");
}

// The tick is padded to four digits. A time on a barline belongs to the bar it opens: 1919 is the
// last tick of bar 4, while 1920 shows as "5:1:0000" although the part has only four bars. Beyond
// the end the last signature goes on, so 4800 / 480 = 10 full bars gives bar 11.
TEST(MidiTime, FormatTimeTable)
{
    CFourBars f;
    const struct {
        std::int32_t ticks;
        const char* text;
    } cases[] = {{1080, "3:2:0000"}, {5, "1:1:0005"}, {0, "1:1:0000"}, {1919, "4:4:0119"}, {1920, "5:1:0000"},
                 {4800, "11:1:0000"}};
    for (const auto& c : cases)
        EXPECT_EQ(f.part->FormatTime(c.ticks), c.text) << c.ticks;
    EXPECT_EQ(f.midi->FormatTime(1080), "3:2:0000");
    EXPECT_EQ(CMidi().FormatTime(10), "") << "no parts, no text";
    // Without parts, parsing yields 0 rather than the -1 used for text that can't be read.
    EXPECT_EQ(CMidi().ParseTime("3:2"), 0);
}

// Measure numbers count the measures inside a system, not the systems: the 6/8 system holds
// measures 2 and 3, so "4:1" is 360 + 720 = 1080. The beat comes from the denominator, 60 ticks in
// 6/8 and 120 in 4/4, which makes 780 = 720 + 60 the second beat of measure 3. The index of the
// last system is zero-based, hence 3.
TEST(MidiTime, TimesAcrossChangingSignaturesAndMultiMeasureSystems)
{
    CMidiDoc d;
    CMidiPart* part = d.MakePart(0, 3);
    part->GetSystem(0)->SetTimeSignatureValues(3, 4, 24, 8);
    part->GetSystem(1)->SetTimeSignatureValues(6, 8, 24, 8);
    part->GetSystem(1)->SetMeasureCount(2);
    part->GetSystem(2)->SetTimeSignatureValues(4, 4, 24, 8);
    // 3/4 (360), 6/8 twice (360 each), 4/4 (480).
    EXPECT_EQ(part->ParseTime("2:2"), 360 + 60);
    EXPECT_EQ(part->ParseTime("3:1"), 720);
    EXPECT_EQ(part->ParseTime("4:2"), 1080 + 120);
    EXPECT_EQ(part->FormatTime(1200), "4:2:0000");
    EXPECT_EQ(part->FormatTime(780), "3:2:0000");
    EXPECT_EQ(part->GetTotalMeasureCount(), 4);
    EXPECT_EQ(part->GetMeasureIndexOfSystem(part->GetSystem(2)), 3);
    EXPECT_EQ(d.midi->GetMeasureCount(), 4);
}

TEST(MidiTime, SplitAndJoinTimeOverRunsOfEqualSignatures)
{
    CMidiDoc d;
    CMidiPart* part = d.MakePart(0, 4);
    part->GetSystem(2)->SetTimeSignatureValues(6, 8, 24, 8);  // 4/4, 4/4, 6/8, 6/8
    const CMidiSystem* first = part->GetSystem(0);
    // Each beat is measured in the signature reached: 960 + 65 passes two 4/4 systems and leaves
    // one beat of 60 and 5 ticks. Past the end the last signature's beat still applies, so 960 +
    // 790 gives all four systems, one beat and 10 ticks. JoinTime must return the original tick
    // from the three parts.
    const struct {
        std::int32_t ticks, systems, beats, rest;
    } cases[] = {{0, 0, 0, 0},         {125, 0, 1, 5},       {480, 1, 0, 0},       {960 + 65, 2, 1, 5},
                 {960 + 360, 3, 0, 0}, {960 + 720, 4, 0, 0}, {960 + 790, 4, 1, 10}};
    for (const auto& c : cases) {
        std::int32_t systems = -1, beats = -1, rest = -1;
        first->SplitTime(c.ticks, systems, beats, rest);
        EXPECT_EQ(systems, c.systems) << c.ticks;
        EXPECT_EQ(beats, c.beats) << c.ticks;
        EXPECT_EQ(rest, c.rest) << c.ticks;
        EXPECT_EQ(first->JoinTime(systems, beats, rest), c.ticks) << c.ticks;
    }
}

TEST(MidiTime, MeasureCountsEndOnBarlines)
{
    CFourBars f;
    EXPECT_EQ(f.midi->GetMeasureCount(), 4);
    std::int32_t measure = 0, beat = 0, tick = 0;
    // The measure is zero-based here, unlike in the formatted text: 1921 / 480 gives 4 with 1 tick
    // over.
    f.midi->TicksToMeasureBeat(1921, measure, beat, tick);
    EXPECT_EQ(measure, 4);
    EXPECT_EQ(tick, 1) << "one tick more opens a measure";
    f.part->GetSystem(3)->SetMeasureCount(3);
    EXPECT_EQ(f.midi->GetMeasureCount(), 6);
    EXPECT_EQ(CMidi().GetMeasureCount(), 0);
}

// The range fields are zero-based measures and both ends are included, so (0, 0) plays 0 to 480.
// For (5, 2) the fields are swapped and 5 is limited to 3, the last bar; a negative field counts
// as 0.
TEST(MidiTime, PlayRange)
{
    CFourBars f;
    EXPECT_EQ(f.midi->GetPlayRangeStart(), 0);
    EXPECT_EQ(f.midi->GetPlayRangeEnd(), 1921) << "play all: past the end";
    f.midi->SetPlayAll(false);
    f.midi->SetPlayRange(5, 2);
    EXPECT_EQ(f.midi->GetPlayRangeStart(), 960) << "the smaller field starts";
    EXPECT_EQ(f.midi->GetPlayRangeEnd(), 1920) << "clamped to the last measure, to its end";
    f.midi->SetPlayRange(0, 0);
    EXPECT_EQ(f.midi->GetPlayRangeStart(), 0);
    EXPECT_EQ(f.midi->GetPlayRangeEnd(), 480);
    f.midi->SetPlayRange(-4, 1);
    EXPECT_EQ(f.midi->GetPlayRangeStart(), 0);
    EXPECT_EQ(f.midi->GetPlayRangeEnd(), 960);

    CMidi empty;
    EXPECT_EQ(empty.GetPlayRangeStart(), 0);
    EXPECT_EQ(empty.GetPlayRangeEnd(), 1);
    empty.SetPlayAll(false);
    EXPECT_EQ(empty.GetPlayRangeStart(), 0);
    // With no measures and play all off, the end lies before the start, so the range can't be
    // taken as a length without a check.
    EXPECT_EQ(empty.GetPlayRangeEnd(), -1);
}

TEST(MidiTime, SnapTicksAndNoteValues)
{
    CMidi midi;
    const struct {
        int command;
        std::int32_t ticks;
    } cases[] = {{22401, 1}, {22402, 480}, {22403, 240}, {22404, 60}, {22405, 40}, {22406, 120},
                 {22407, 30}, {22408, 20}, {22409, 15}, {22410, 10}, {0, 3}};
    // The commands aren't ordered by size, as 22406 gives a larger grid than 22404, so the ticks
    // can't be derived by counting up from the first. A command outside the list falls back to 3
    // ticks.
    for (const auto& c : cases) {
        midi.SetSnapCommand(c.command);
        EXPECT_EQ(midi.GetSnapTicks(), c.ticks) << c.command;
        EXPECT_EQ(midi.GetSnapCommand(), c.command);
    }
    // Each step halves the value, starting from 960 at 1: step 4 is 120, and step 9 is 3.75,
    // truncated to 3. Step 0 and steps too far out give 0.
    EXPECT_EQ(midi.GetNoteValueTicks(1), 960);
    EXPECT_EQ(midi.GetNoteValueTicks(4), 120);
    EXPECT_EQ(midi.GetNoteValueTicks(9), 3);
    EXPECT_EQ(midi.GetNoteValueTicks(0), 0);
    EXPECT_EQ(midi.GetNoteValueTicks(40), 0);
    midi.SetDivision(1);
    midi.SetSnapCommand(22410);
    EXPECT_EQ(midi.GetSnapTicks(), 1) << "never a grid of 0";
    // The arguments are division, ticks and microseconds per quarter: 240 / 120 = 2 quarters of
    // 500000 make 1000 ms. In the next case the product is 1.2e17, and even the result exceeds a
    // signed 32-bit integer.
    EXPECT_EQ(CMidi::TicksToMillisecondsAt(120, 240, 500000), 1000);
    EXPECT_EQ(CMidi::TicksToMillisecondsAt(32767, 2000000000, 60000000), 3662221137) << "64-bit product";
}

// Absolute times of a track's events, a note with the length of its whole tie chain (a note that crosses a
// barline is one piece per measure), for comparing placements.
std::string Timeline(const CMidiTrack& track)
{
    std::string text;
    for (const CMidiTrackEvent* e = track.GetNextEvent(nullptr); e; e = track.GetNextEvent(e)) {
        const auto* note = e->HasDuration() ? static_cast<const CMidiDurationEvent*>(e) : nullptr;
        // Later pieces of a tie chain are skipped, since the first already reports the whole
        // length; the text then stays the same when a new barline cuts the note differently.
        if (note && note->GetPreviousPiece())
            continue;
        text += std::to_string(e->GetStatusKind()) + "@" + std::to_string(e->GetAbsoluteTime());
        if (note)
            text += "+" + std::to_string(note->GetChainLength(0));
        text += " ";
    }
    return text;
}

TEST(MidiTime, ADivisionChangeKeepsUnlinkedEventsAtTheirTicks)
{
    CMidiDoc d;
    CMidiPart* part = d.MakePart(1, 2);
    CMidiTrack* track = part->GetTrack(1);
    CMidiTrackEvent* controller = d.AddEvent(track->GetMeasureByIndex(1), 0xB0, 0, 7, 100);
    CTestNote* note = d.AddNote(track->GetMeasureByIndex(1), 220, 200);
    d.T().Begin(44201);
    // The end of track is moved behind the note before the stack is cleared, so that the two
    // division changes are the only undo steps later on.
    track->UpdateEndOfTrack(d.T(), false);
    d.T().End();
    d.Stack().Clear();
    const std::string before = Timeline(*track);
    ASSERT_EQ(controller->GetAbsoluteTime(), 480);
    // Statuses appear in decimal: 176 is the controller, 144 the note-on, 128 its note-off and 255
    // the end of track. The note sits at 480 + 220 = 700 and ends at 900.
    ASSERT_EQ(before, "176@480 144@700+200 128@900 255@900 ");

    d.T().Begin(44201);
    ASSERT_TRUE(d.midi->ChangeDivisionWithUndo(d.T(), 480));
    d.T().End();
    EXPECT_EQ(d.midi->GetDivision(), 480);
    EXPECT_EQ(Timeline(*track), before);
    EXPECT_EQ(controller->GetMeasure(), track->GetMeasureByIndex(0)) << "the first bar now holds tick 480";
    EXPECT_EQ(part->GetSystemCount(), 2);

    d.T().Begin(44201);
    // A bar is now 4 * 60 = 240 ticks, so the two bars hold only 480 and at least four are needed
    // to reach 900. The note from 700 is split at 720, leaving 20 ticks in its first piece and 180
    // in the next.
    ASSERT_TRUE(d.midi->ChangeDivisionWithUndo(d.T(), 60));
    d.T().End();
    EXPECT_EQ(Timeline(*track), before);
    EXPECT_GE(part->GetEndTicks(), 900) << "systems were added so the events keep their ticks";
    EXPECT_EQ(note->GetChainLength(0), 200);
    ASSERT_NE(note->GetNextPiece(), nullptr) << "at division 60 the note crosses the barline at 720";
    EXPECT_EQ(note->GetLength(), 20);
    EXPECT_EQ(note->GetLastPiece()->GetEndEvent()->GetAbsoluteTime(), 900);

    // Undoing the second change also has to take away the systems it added and join the note's
    // pieces again.
    ASSERT_TRUE(d.Stack().Undo());
    EXPECT_EQ(d.midi->GetDivision(), 480);
    EXPECT_EQ(part->GetSystemCount(), 2);
    EXPECT_EQ(Timeline(*track), before);
    ASSERT_TRUE(d.Stack().Undo());
    EXPECT_EQ(d.midi->GetDivision(), 120);
    EXPECT_EQ(Timeline(*track), before);
    EXPECT_EQ(controller->GetMeasure(), track->GetMeasureByIndex(1));
    ASSERT_TRUE(d.Stack().Redo());
    ASSERT_TRUE(d.Stack().Redo());
    EXPECT_EQ(d.midi->GetDivision(), 60);
    EXPECT_EQ(Timeline(*track), before);
}

}  // namespace

// A metre set on a later bar of a MIDI-only file stays on that bar when the division changes: its event moves with
// the bar's start (the other events keep their ticks), so the file still holds it there; undo puts it back.
TEST(MidiTime, ADivisionChangeKeepsALaterBarsMetreOnThatBar)
{
    CMidiDoc d;
    CMidiPart* part = d.MakePart(1, 4);
    CMidiSystem* third = part->GetSystem(2);
    d.T().Begin(44069);
    third->SetTimeSignature(d.T(), 3, 4);
    // The values alone live in the system; the event is what a file can store, and it marks the
    // bar as having a signature of its own.
    ASSERT_NE(CreateEventWithUndo(d.T(), third->GetFirstMeasure(), 0, CMidiTrackEvent::kMeta,
                                  CMidiTrackEvent::kMetaTimeSignature),
              nullptr);
    d.T().End();
    ASSERT_EQ(d.midi->GetDivision(), 120);
    // The event is looked up again on each call instead of being held, as a division change may
    // move or replace it; -1 stands for no event.
    auto metreEvent = [third] {
        const CMidiTrackEvent* event = third->GetTimeSignatureEvent();
        return event ? event->GetAbsoluteTime() : -1;
    };
    ASSERT_EQ(metreEvent(), 960);

    // The bar starts at 2 * 1920 = 3840 at division 480 and at 2 * 384 = 768 at division 96, so
    // the event has to move later and then earlier.
    for (const std::int32_t division : {480, 96}) {
        SCOPED_TRACE(division);
        d.T().Begin(44201);
        ASSERT_TRUE(d.midi->ChangeDivisionWithUndo(d.T(), division));
        d.T().End();
        EXPECT_EQ(third->GetNumerator(), 3);
        EXPECT_EQ(metreEvent(), third->GetStart()) << "the bar's metre event starts the bar";
        EXPECT_EQ(part->GetSystem(1)->GetTimeSignatureEvent(), nullptr);
        // At division 480 the old tick 960 falls inside the first bar, so an event left there
        // would be found here. Comparing with the system's own event works whether or not the
        // first bar has one.
        EXPECT_EQ(part->GetSystem(0)->GetFirstMeasure()->FindEvent(nullptr, CMidiTrackEvent::kMeta,
                                                                    CMidiTrackEvent::kMetaTimeSignature),
                  part->GetSystem(0)->GetTimeSignatureEvent())
            << "no stray metre in the first bar";
    }
    ASSERT_TRUE(d.Stack().Undo());
    ASSERT_TRUE(d.Stack().Undo());
    EXPECT_EQ(d.midi->GetDivision(), 120);
    EXPECT_EQ(metreEvent(), 960);
}

namespace {

// Each system's start and length: "start+length " in order.
std::string SystemSpans(const CMidiPart& part)
{
    std::string text;
    for (int i = 0; i < part.GetSystemCount(); ++i) {
        const CMidiSystem* system = part.GetSystem(i);
        text += std::to_string(system->GetStart()) + "+" + std::to_string(system->GetLengthTicks()) + " ";
    }
    return text;
}

}  // namespace

// Lengths asked before an edit (and kept by the systems) are those of the edited timeline after it, after its undo
// and after its redo.
TEST(MidiTime, SystemLengthsFollowEveryEditOfTheTimeline)
{
    CMidiDoc d;
    CMidiPart* part = d.MakePart(1, 3);
    ASSERT_EQ(SystemSpans(*part), "0+480 480+480 960+480 ");
    struct TEdit {
        const char* name;
        std::function<void()> apply;
        const char* spans;
    };
    // The edits build on each other, and each row's spans assume the rows above. The systems are
    // looked up when a lambda runs, not when the table is built: index 3 exists only after the
    // insertion. The last row is seven eighths of 120 ticks at division 240, 840.
    const TEdit edits[] = {
        {"a system inserted second", [&] { CMidiPart::AddSystem(d.T(), part, 1); }, "0+480 480+480 960+480 1440+480 "},
        {"a 3/4 signature from the third system",
         [&] { part->GetSystem(2)->SetTimeSignatureWithUndo(d.T(), 3, 4, 24, 8); }, "0+480 480+480 960+360 1320+360 "},
        {"a division twice as fine", [&] { d.midi->ChangeDivisionWithUndo(d.T(), 240); },
         "0+960 960+960 1920+720 2640+720 "},
        {"the last system removed", [&] { d.T().Add(std::make_unique<COpMidiSystemDel>(part->GetSystem(3))); },
         "0+960 960+960 1920+720 "},
        {"a 7/8 signature on the last system",
         [&] { part->GetSystem(2)->SetTimeSignatureWithUndo(d.T(), 7, 8, 24, 8); }, "0+960 960+960 1920+840 "},
    };
    for (const TEdit& edit : edits) {
        SCOPED_TRACE(edit.name);
        const std::string before = SystemSpans(*part);
        d.T().Begin(44201);
        edit.apply();
        d.T().End();
        EXPECT_EQ(SystemSpans(*part), edit.spans);
        ASSERT_TRUE(d.Stack().Undo());
        EXPECT_EQ(SystemSpans(*part), before);
        // The redo leaves the edit in place as the starting point for the next row.
        ASSERT_TRUE(d.Stack().Redo());
        EXPECT_EQ(SystemSpans(*part), edit.spans);
    }
}

// The same for the edits without undo: the division set directly, a measure count, and a signature set while the
// system took its length from its score column.
TEST(MidiTime, SystemLengthsFollowDirectChanges)
{
    CMidiDoc d;
    CMidiPart* part = d.MakePart(0, 2);
    CMidiSystem* first = part->GetSystem(0);
    ASSERT_EQ(SystemSpans(*part), "0+480 480+480 ");
    // A quarter is now 96 ticks, so a 4/4 bar is 384 and three of them are 1152.
    ASSERT_TRUE(d.midi->SetDivision(96));
    EXPECT_EQ(SystemSpans(*part), "0+384 384+384 ");
    first->SetMeasureCount(3);
    EXPECT_EQ(SystemSpans(*part), "0+1152 1152+384 ");
    EXPECT_EQ(first->GetEndTick(), 1152);

    CFakeColumn column(2 * 43008);
    first->LinkScorePartner(&column);
    first->SetFollowsTimeSignature(false);
    // Two quarters at division 96 are 192 ticks, times three measures 576; the second system has
    // no column and stays at 384.
    EXPECT_EQ(SystemSpans(*part), "0+576 576+384 ") << "three measures of the column's two quarters";
    // The new signature must be kept even though the column still decides the length. It shows
    // once the flag is set again: 3 * 48 = 144 a measure, 432 for three, and 144 for the second
    // system, which took the signature too.
    ASSERT_TRUE(first->SetTimeSignatureValues(3, 8, 24, 8));
    EXPECT_EQ(first->GetNominalTicksPerMeasure(), 144);
    first->SetFollowsTimeSignature(true);
    EXPECT_EQ(SystemSpans(*part), "0+432 432+144 ") << "the signature set meanwhile";
    first->LinkScorePartner(nullptr);
}
