// The timing of a measure: event times from the voices, the filled duration and the duration check, grace events,
// the clef chain handed to the events, positions and times, and inserting notes and rests at a time.

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "notation/RestChunk.h"
#include "score/DeferredAccidentals.h"
#include "undo/OperationTransaction.h"
#include "tests/notation/NotationFixture.h"

using namespace notationtest;

namespace {
constexpr std::int32_t kQuarter = 43008;

// A document whose first column has a shown time signature num/den.
struct TimedDocument : NotationDocument {
    TimedDocument(int staves, int columns, std::int32_t num, std::int32_t den) : NotationDocument(staves, columns)
    {
        CTimeSignatureChunk* time = Grid().NewTimeSignature(NewId(), Grid().GetSystem(0));
        Grid().LinkTimeSignatures();
        time->SetValues(num, den, false);
    }
};

std::vector<std::int32_t> Times(const CMeasure& measure)
{
    std::vector<std::int32_t> times;
    for (const CMeasureChunk* chunk : measure.GetChunks()) {
        if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk))
            times.push_back(event->GetTimePosition());
    }
    return times;
}
}  // namespace

TEST(MeasureTiming, FourQuartersFillTheBarOfFourFour)
{
    TimedDocument doc(1, 1, 4, 4);
    for (int i = 0; i < 4; ++i)
        doc.AddVoice(doc.AddEvent(0, 1000 + 8000 * i), 0);
    const CMeasure& measure = doc.At(0);
    EXPECT_EQ(Times(measure), (std::vector<std::int32_t>{0, kQuarter, 2 * kQuarter, 3 * kQuarter}));
    EXPECT_EQ(measure.GetFilledDuration(), 172032);
    EXPECT_FALSE(measure.HasDurationError());
    EXPECT_EQ(doc.Grid().GetSystem(0)->GetContentDuration(), 172032);
}

TEST(MeasureTiming, ASingleWholeRestNeverErrs)
{
    for (const std::int32_t numerator : {2, 3, 7}) {
        TimedDocument doc(1, 1, numerator, 4);
        doc.AddVoice(doc.AddEvent(0, 16384), 0, 2);
        EXPECT_FALSE(doc.At(0).HasDurationError()) << numerator << "/4";
        EXPECT_EQ(doc.At(0).GetFilledDuration(), std::min(172032, numerator * kQuarter)) << "a long rest fills at most the bar";
    }
}

TEST(MeasureTiming, AVoiceMayMissTheBarByFourTicksButNotFive)
{
    struct Case {
        std::int32_t reached;
        bool error;
    };
    for (const Case c : {Case{3 * kQuarter + 4, false}, Case{3 * kQuarter + 5, true}, Case{3 * kQuarter - 4, false},
                         Case{3 * kQuarter - 5, true}}) {
        // One quarter stretched by a tuplet to exactly `reached` ticks.
        TestTuplet stretch(kQuarter, c.reached);
        TimedDocument doc(1, 1, 3, 4);
        TestVoice* voice = doc.AddVoice(doc.AddEvent(0, 1000), 0);
        voice->AddTuplet(&stretch);
        doc.At(0).UpdateVerticalEvents();
        EXPECT_EQ(doc.At(0).GetFilledDuration(), c.reached);
        EXPECT_EQ(doc.At(0).HasDurationError(), c.error) << c.reached;
        voice->RemoveTuplet(&stretch);
    }
}

TEST(MeasureTiming, AGapInAVoiceErrs)
{
    TimedDocument doc(1, 1, 4, 4);
    // Voice 0 plays a quarter; voice 1 a half and a quarter; the next note of voice 0 cannot start before the
    // quarter of voice 1 ends, which leaves a gap in voice 0.
    CVerticalEventChunk* first = doc.AddEvent(0, 1000);
    doc.AddVoice(first, 0, 4);
    doc.AddVoice(first, 1, 3);
    doc.AddVoice(doc.AddEvent(0, 12000), 1, 4);
    doc.AddVoice(doc.AddEvent(0, 20000), 0, 4);
    EXPECT_EQ(Times(doc.At(0)), (std::vector<std::int32_t>{0, 2 * kQuarter, 3 * kQuarter}));
    EXPECT_TRUE(doc.At(0).HasDurationError());
}

// An event whose voices have not played yet starts where the shortest voice of the main event before it ends: each
// event measures from its own neighbour to the left, not from one further back.
TEST(MeasureTiming, AnEventInFreshVoicesStartsAtTheEndOfTheShortestVoiceBeforeIt)
{
    TimedDocument doc(1, 1, 4, 4);
    CVerticalEventChunk* first = doc.AddEvent(0, 1000);
    doc.AddVoice(first, 0, 3);                    // a half
    doc.AddVoice(first, 1, 4);                    // a quarter
    doc.AddVoice(doc.AddEvent(0, 12000), 2, 5);  // an eighth
    doc.AddVoice(doc.AddEvent(0, 20000), 3, 4);
    EXPECT_EQ(Times(doc.At(0)), (std::vector<std::int32_t>{0, kQuarter, kQuarter + kQuarter / 2}));
}

// A measure of more events than are usual follows each on from the one before all the same, to the last.
TEST(MeasureTiming, AMeasureOfManyEventsTimesEveryOne)
{
    constexpr int kEvents = 80;
    constexpr std::int32_t k128th = kQuarter / 32;
    TimedDocument doc(1, 1, 4, 4);
    std::vector<std::int32_t> expected;
    for (int i = 0; i < kEvents; ++i) {
        doc.AddVoice(doc.AddEvent(0, 100 + 400 * i), 0, 9);
        expected.push_back(i * k128th);
    }
    EXPECT_EQ(Times(doc.At(0)), expected);
    EXPECT_EQ(doc.At(0).GetFilledDuration(), kEvents * k128th);
}

TEST(MeasureTiming, AColumnWithoutTimeSignatureFlagsAllItsMeasures)
{
    NotationDocument doc(2, 1);
    doc.AddVoice(doc.AddEvent(0, 1000, 0), 0, 4);
    doc.AddVoice(doc.AddEvent(0, 1000, 1), 0, 3);
    doc.Grid().GetSystem(0)->UpdateMeasures();
    EXPECT_EQ(doc.Grid().GetSystem(0)->GetContentDuration(), 2 * kQuarter);
    EXPECT_TRUE(doc.At(0, 0).HasDurationError());
    EXPECT_TRUE(doc.At(0, 1).HasDurationError()) << "the measure below is flagged with its column";

    // The same contents under a shown signature flag only the measure that misses the bar.
    TimedDocument timed(2, 1, 2, 4);
    timed.AddVoice(timed.AddEvent(0, 1000, 0), 0, 4);
    timed.AddVoice(timed.AddEvent(0, 1000, 1), 0, 3);
    timed.Grid().GetSystem(0)->UpdateMeasures();
    EXPECT_TRUE(timed.At(0, 0).HasDurationError());
    EXPECT_FALSE(timed.At(0, 1).HasDurationError());
}

TEST(MeasureTiming, GraceNotesOnOrBeforeTheBeat)
{
    constexpr std::int32_t kGrace = 21504 / 3;  // a grace eighth takes a third of its value
    for (const bool onBeat : {true, false}) {
        TimedDocument doc(1, 1, 2, 4);
        doc.document.SetOptionInt(8320, onBeat ? 0 : 1);
        TestVoice* before = doc.AddVoice(doc.AddEvent(0, 1000), 0);
        CVerticalEventChunk* grace = doc.AddEvent(0, 9000);
        doc.AddVoice(grace, 0, 5)->grace = true;
        grace->SetGrace(true);
        CVerticalEventChunk* main = doc.AddEvent(0, 17000);
        doc.AddVoice(main, 0);
        if (onBeat) {
            EXPECT_EQ(grace->GetTimePosition(), kQuarter);
            EXPECT_EQ(main->GetTimePosition(), kQuarter + kGrace) << "the note sounds after the grace note";
            EXPECT_EQ(main->GetGraceDelay(), kGrace);
            EXPECT_EQ(before->GetGraceDeduction(), 0);
        } else {
            EXPECT_EQ(grace->GetTimePosition(), kQuarter - kGrace);
            EXPECT_EQ(main->GetTimePosition(), kQuarter);
            EXPECT_EQ(before->GetGraceDeduction(), kGrace) << "the note before gives its end to the grace note";
            EXPECT_EQ(before->GetDurationTicks(false), kQuarter - kGrace);
        }
        EXPECT_FALSE(doc.At(0).HasDurationError()) << "grace notes do not count in the bar";
    }
}

TEST(MeasureTiming, ADamagedDurationCodeIsAnErrorNotALength)
{
    for (const std::int32_t code : {0, -3, 10, 40}) {
        TimedDocument doc(1, 1, 4, 4);
        CVerticalEventChunk* event = doc.AddEvent(0, 1000);
        auto* voice = new TestVoice(doc.NewId(), code);
        ASSERT_TRUE(event->AddVoiceChunk(voice, 0));
        doc.At(0).UpdateVerticalEvents();
        EXPECT_EQ(voice->GetDurationTicks(true), 0);
        EXPECT_TRUE(doc.At(0).HasDurationError()) << code;
    }
}

TEST(MeasureTiming, PositionsAndTimes)
{
    TimedDocument doc(1, 1, 4, 4);
    CMeasure& measure = doc.At(0);
    EXPECT_EQ(measure.TimeToPosition(0), 0);
    EXPECT_EQ(measure.TimeToPosition(86016), 16384) << "an empty measure is linear";
    EXPECT_EQ(measure.PositionToTicks(16384), 86016);
    EXPECT_EQ(measure.TicksToLinearPosition(43008), 8192);
    doc.AddVoice(doc.AddEvent(0, 4000), 0, 3);
    doc.AddVoice(doc.AddEvent(0, 20000), 0, 3);
    EXPECT_EQ(measure.TimeToPosition(43008), 12000) << "halfway between the events at 4000 and 20000";
    EXPECT_EQ(measure.TimeToPositionMidpoint(86016), 20000);
    EXPECT_EQ(measure.FindVerticalEventByTime(86016, false), measure.FindNearestVerticalEvent(20000, 0));
    EXPECT_EQ(measure.FindVerticalEventByFraction(0.5, true), measure.FindNearestVerticalEvent(20000, 0));
    EXPECT_EQ(measure.FindVerticalEventByTime(1, false), nullptr);
}

TEST(MeasureTiming, DurationMasks)
{
    struct Case {
        std::uint32_t mask;
        std::int32_t code;
        std::int32_t dots;
    };
    for (const Case c : {Case{0x300, 2, 1}, Case{0x400, 1, 0}, Case{0x380, 2, 2}, Case{0x004, 9, 0},
                         Case{0x000, 4, 0}, Case{0x003, 4, 0}, Case{0x050, 5, 0}, Case{0x7FF, 1, 6}}) {
        std::int32_t code = 0;
        std::int32_t dots = 0;
        CMeasure::DecodeDurationMask(c.mask, code, dots);
        EXPECT_EQ(code, c.code) << std::hex << c.mask;
        EXPECT_EQ(dots, c.dots) << std::hex << c.mask;
    }
}

TEST(MeasureTiming, InsertDefaultRestPutsAWholeRestInTheMiddle)
{
    TimedDocument doc(1, 1, 4, 4);
    CMeasure& measure = doc.At(0);
    doc.Transaction().Begin(44000);
    CDurationChunk* rest = measure.InsertDefaultRest(doc.Transaction());
    doc.Transaction().End();
    ASSERT_NE(rest, nullptr);
    EXPECT_NE(dynamic_cast<CRestChunk*>(rest), nullptr);
    const CVerticalEventChunk* event = rest->GetOwnerEvent();
    EXPECT_EQ(event->GetPosition(), 16384);
    EXPECT_EQ(event->GetTimePosition(), 86016);
    EXPECT_EQ(event->GetVoiceChunk(0), rest);
    EXPECT_EQ(rest->GetDurationCode(), 2);
    EXPECT_EQ(rest->GetDots(), 0);
    EXPECT_EQ(measure.InsertRestAt(doc.Transaction(), 0.5, 512, 0), nullptr) << "the slot is taken";
    EXPECT_TRUE(doc.Stack().Undo());
    EXPECT_TRUE(measure.GetChunks().empty());
}

TEST(MeasureTiming, InsertNoteAtJoinsAChordOfTheSameDuration)
{
    TimedDocument doc(1, 1, 4, 4);
    CMeasure& measure = doc.At(0);
    doc.AddClef(0, 0, CClefChunk::kTreble);
    doc.Transaction().Begin(44000);
    CNoteChunk* c4 = measure.InsertNoteAt(doc.Transaction(), 60, 0.25, 0x300, 1);
    CNoteChunk* e4 = measure.InsertNoteAt(doc.Transaction(), 64, 0.25, 0x300, 1);
    CNoteChunk* refused = measure.InsertNoteAt(doc.Transaction(), 67, 0.25, 0x100, 1);
    doc.Transaction().End();
    ASSERT_NE(c4, nullptr);
    ASSERT_NE(e4, nullptr);
    EXPECT_EQ(refused, nullptr) << "another duration in the same slot";
    EXPECT_EQ(c4->GetStem(), e4->GetStem());
    EXPECT_EQ(c4->GetStem()->GetVoice(), 1);
    EXPECT_EQ(c4->GetStem()->GetDurationCode(), 2);
    EXPECT_EQ(c4->GetStem()->GetDots(), 1);
    EXPECT_EQ(c4->GetPitch(), 60);
    EXPECT_EQ(e4->GetPitch(), 64);
    EXPECT_EQ(c4->GetStem()->GetOwnerEvent()->GetPosition(), 8192);
}

// A measure filled note by note as the conversion of MIDI fills it: each note inserted, the events before its event
// threaded, its pitch set again. With the threading held back (CDeferredAccidentals) every note must be spelled as
// with the measure threaded after each note: a sharp held to the next beat, a natural that cancels it, later
// notes added to a chord and to an event before the others; and the measure is threaded when the scope ends.
TEST(MeasureTiming, HeldBackAccidentalsSpellNotesAsThreadingEachNoteDoes)
{
    // pitch, fraction of the measure
    const std::vector<std::pair<int, double>> notes = {
        {66, 0.0}, {66, 0.25}, {65, 0.5}, {66, 0.75}, {70, 0.75}, {73, 0.75}, {61, 0.25}};
    using TWritten = std::tuple<std::int32_t, std::uint8_t, int>;  // word, accidental, pitch
    auto fill = [&](bool deferred) {
        TimedDocument doc(1, 1, 4, 4);
        doc.AddClef(0, 0, CClefChunk::kTreble);
        CMeasure& measure = doc.At(0);
        std::vector<CNoteChunk*> written;
        doc.Transaction().Begin(44000);
        {
            std::optional<CDeferredAccidentals> hold;
            if (deferred)
                hold.emplace();
            for (const auto& [pitch, fraction] : notes) {
                CNoteChunk* note = measure.InsertNoteAt(doc.Transaction(), pitch, fraction, 128, 0);
                EXPECT_NE(note, nullptr);
                if (!note)
                    return std::vector<TWritten>{};
                measure.UpdateAccidentalsBefore(note->GetOwnerEvent());
                note->SetPitchWithUndo(pitch, doc.Transaction());
                written.push_back(note);
            }
        }
        doc.Transaction().End();
        std::vector<TWritten> result;
        for (const CNoteChunk* note : written)
            result.emplace_back(note->GetPosition(), note->GetAccidental(), note->GetPitch());
        EXPECT_NE(written[0]->GetOwnerEvent()->GetAccidentalsAfter(), TAlterations{}) << "threaded at the end";
        return result;
    };
    const std::vector<TWritten> threaded = fill(false);
    const std::vector<TWritten> held = fill(true);
    ASSERT_EQ(threaded.size(), notes.size());
    EXPECT_EQ(held, threaded);
    for (std::size_t i = 0; i < notes.size(); ++i)
        EXPECT_EQ(std::get<2>(held[i]), notes[i].first) << "note " << i << " sounds the pitch inserted";
    // The sharp of the first beat holds on the second: the second F sharp is written without one.
    EXPECT_EQ(std::get<1>(held[1]), CNoteChunk::kNone);
    EXPECT_NE(std::get<1>(held[2]), CNoteChunk::kNone) << "the natural cancels the sharp";
}

// The state a note is spelled against, threaded up to its event only: the event learns the sharp of the note
// before it, and keeps its own state after (and the events after it theirs) until the measure is threaded.
TEST(MeasureTiming, ThreadingUpToAnEventHandsItTheStateBeforeIt)
{
    NotationDocument doc(1, 1);
    doc.AddClef(0, 0, CClefChunk::kTreble);
    constexpr std::int32_t kStep = 32768;
    CStemChunk* first = doc.AddQuarterChord(0, 0, {kStep});
    CStemChunk* second = doc.AddQuarterChord(0, 8192, {kStep + 1});
    CStemChunk* third = doc.AddQuarterChord(0, 16384, {kStep + 2});
    CMeasure& measure = doc.At(0);
    measure.UpdateAccidentals();
    first->GetNote(0)->SetAccidental(CNoteChunk::kSharp);  // the state is not threaded again by this setter
    second->GetNote(0)->SetAccidental(CNoteChunk::kFlat);
    const TAlterations secondAfter = second->GetOwnerEvent()->GetAccidentalsAfter();
    const TAlterations thirdBefore = third->GetOwnerEvent()->GetAccidentalsBefore();
    measure.UpdateAccidentalsBefore(second->GetOwnerEvent());
    const TAlterations sharp = first->GetOwnerEvent()->GetAccidentalsAfter();
    EXPECT_NE(sharp, TAlterations{}) << "the events before it are threaded";
    EXPECT_EQ(second->GetOwnerEvent()->GetAccidentalsBefore(), sharp);
    EXPECT_EQ(second->GetOwnerEvent()->GetAccidentalsAfter(), secondAfter) << "its own flat waits";
    EXPECT_EQ(third->GetOwnerEvent()->GetAccidentalsBefore(), thirdBefore) << "the events after it wait";
    measure.UpdateAccidentals();
    EXPECT_NE(second->GetOwnerEvent()->GetAccidentalsAfter(), sharp) << "the flat is threaded with the measure";
}

TEST(MeasureTiming, TheClefChainFollowsClefsInsertedAndDeleted)
{
    NotationDocument doc(1, 2);
    doc.AddClef(0, 0, CClefChunk::kTreble);
    CVerticalEventChunk* early = doc.AddEvent(0, 8000);
    CVerticalEventChunk* late = doc.AddEvent(0, 24000);
    CVerticalEventChunk* next = doc.AddEvent(1, 8000);
    doc.At(0).GetStaff()->UpdateClefChains();
    EXPECT_EQ(late->GetGoverningClef(), nullptr) << "the start clef is in effect";
    EXPECT_EQ(next->GetClef()->GetType(), CClefChunk::kTreble);

    CClefChunk* bass = doc.AddClef(0, 16000, CClefChunk::kBass);
    EXPECT_EQ(early->GetGoverningClef(), nullptr);
    EXPECT_EQ(late->GetGoverningClef(), bass);
    EXPECT_EQ(next->GetGoverningClef(), nullptr) << "the next measure starts with the bass clef";
    EXPECT_EQ(next->GetClef(), bass);

    doc.At(0).RemoveChunk(bass, true, nullptr);
    doc.At(0).GetStaff()->UpdateClefChains();
    EXPECT_EQ(late->GetGoverningClef(), nullptr);
    EXPECT_EQ(late->GetClef()->GetType(), CClefChunk::kTreble);
    EXPECT_EQ(next->GetClef()->GetType(), CClefChunk::kTreble);
}

// The measure's own clef at 0 is its start clef wherever the list holds it: listed after an event at 0, or after
// another clef at 0 with an event between, the events read it all the same. Each note takes its step index and
// its accidental from the clef that governs its event, and a percussion clef alters no step.
TEST(MeasureTiming, EveryEventReadsTheClefInForceWhereverTheStartClefIsListed)
{
    constexpr std::int32_t kStep = 32768;
    struct Case {
        const char* name;
        std::vector<std::uint8_t> clefsBefore;  // clefs at 0 listed before the event
        std::uint8_t clefAfter;                 // the clef at 0 listed after it
        std::uint8_t governing;                 // the clef type the event's note is read under
        bool ownClef;                           // whether the event holds a clef of its own (not the start clef)
    };
    const Case cases[] = {
        {"a start clef listed after the event", {}, CClefChunk::kBass, CClefChunk::kBass, false},
        {"a second clef at 0 after the event", {CClefChunk::kTreble}, CClefChunk::kBass, CClefChunk::kTreble, true},
        {"a percussion clef listed after the event", {}, CClefChunk::kPercussion, CClefChunk::kPercussion, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotationDocument doc(1, 2);
        for (const std::uint8_t type : c.clefsBefore)
            doc.AddClef(0, 0, type);
        CStemChunk* stem = doc.AddQuarterChord(0, 0, {kStep});
        CNoteChunk* note = stem->GetNote(0);
        note->SetAccidental(CNoteChunk::kSharp);
        CClefChunk* last = doc.AddClef(0, 0, c.clefAfter);
        CMeasure& measure = doc.At(0);
        const std::vector<CMeasureChunk*>& chunks = measure.GetChunks();
        ASSERT_EQ(chunks.size(), c.clefsBefore.size() + 2);
        ASSERT_EQ(chunks.back(), last) << "the last clef is listed after the event";

        CVerticalEventChunk* event = stem->GetOwnerEvent();
        EXPECT_EQ(measure.GetStartClef(), last);
        EXPECT_EQ(measure.GetEndClef(), last);
        EXPECT_EQ(doc.At(1).GetStartClef(), last) << "the next measure inherits it";
        EXPECT_EQ(event->GetGoverningClef() != nullptr, c.ownClef);
        EXPECT_EQ(event->GetClef()->GetType(), c.governing);
        const std::int32_t index = event->GetClef()->GetStepIndex(kStep);
        EXPECT_EQ(note->GetStepIndex(), index);
        TAlterations sharp{};
        if (c.governing != CClefChunk::kPercussion)
            sharp[static_cast<std::size_t>(std::clamp(index / 7, 0, 10) * 7 + index % 7)] = 1;
        EXPECT_EQ(event->GetAccidentalsBefore(), TAlterations{});
        EXPECT_EQ(event->GetAccidentalsAfter(), sharp);
    }
}

// A measure filled on its own, as a conversion fills it: its voices are ordered afresh and its events timed, and
// the column's longest content follows it.
TEST(MeasureTiming, RefreshingOneMeasureTimesItsEvents)
{
    TimedDocument doc(2, 1, 4, 4);
    CMeasure& measure = doc.At(0, 1);
    std::vector<CVerticalEventChunk*> events;
    for (int i = 0; i < 3; ++i) {
        CVerticalEventChunk* event = doc.AddEvent(0, 1000 + 8000 * i, 1);
        // Each event's quarter stands in slot 2: no earlier event holds a voice there yet.
        ASSERT_TRUE(event->AddVoiceChunk(new TestVoice(doc.NewId(), 4), 2));
        events.push_back(event);
    }
    // Without an undo stack, as the conversion's.
    COperationTransaction transaction(nullptr, nullptr, &doc.Score().GetIdCounter());
    transaction.SetExplicitScore(&doc.Score());
    transaction.Begin(0);
    measure.RefreshOwnVerticalEvents(transaction);
    transaction.End();
    EXPECT_EQ(Times(measure), (std::vector<std::int32_t>{0, kQuarter, 2 * kQuarter}));
    EXPECT_EQ(measure.GetFilledDuration(), 3 * kQuarter);
    EXPECT_EQ(doc.Grid().GetSystem(0)->GetContentDuration(), 3 * kQuarter);
    EXPECT_NE(events[0]->GetVoiceChunk(0), nullptr) << "the first event's lone voice moves to the first slot";
}

// A refresh carries on to the end of the staff: the measures after the refreshed one are checked again, the last
// of a long staff included.
TEST(MeasureTiming, ARefreshReachesTheEndOfALongStaff)
{
    constexpr int kColumns = 2000;
    TimedDocument doc(1, kColumns, 4, 4);
    CMeasure& last = doc.At(kColumns - 1);
    for (int i = 0; i < 5; ++i)
        doc.AddVoice(doc.AddEvent(kColumns - 1, 1000 + 6000 * i), 0);
    ASSERT_TRUE(last.HasDurationError()) << "five quarters overfill the bar";
    last.SetDurationError(false);
    COperationTransaction& transaction = doc.Transaction();
    transaction.Begin(44092);
    doc.At(0).RefreshVerticalEvents(transaction, false, false);
    transaction.End();
    EXPECT_TRUE(last.HasDurationError()) << "the last measure was checked again";
    EXPECT_EQ(Times(last).back(), 4 * kQuarter);
}
