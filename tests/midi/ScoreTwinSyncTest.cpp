// The regeneration queue and the twin kept in step with score edits, undo and redo.

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "midi/MidiNoteGroup.h"
#include "midi/MidiUpdateQueue.h"
#include "midi/ScoreMidiSync.h"
#include "notation/TempoMarkChunk.h"
#include "tests/midi/ScoreTwinFixture.h"
#include "undo/MeasureOperations.h"
#include "undo/SignatureOperations.h"
#include "undo/SystemOperations.h"

using namespace twintest;

namespace {

// A group that records the measures it is rendered in, and marks every measure it acts in when one changes (as
// a slur that runs across a barline does).
class ProbeGroup : public CMidiNoteGroup {
public:
    ProbeGroup() : CMidiNoteGroup(-1, 5) {}
    // The probe is a local declared after the document, so it is destroyed first, while the
    // measures still exist. It signs off from each one here, or they would keep a pointer to a
    // dead group. The loop walks a copy of the list, so the list itself may shrink as measures
    // drop the group.
    ~ProbeGroup() override
    {
        for (CMidiMeasure* measure : std::vector<CMidiMeasure*>(GetRegisteredMeasures()))
            measure->RemoveNoteGroup(this);
    }
    void Render(CMidiMeasure& measure) override { rendered.push_back(&measure); }
    // Whichever measure changed, the whole span is marked. This is how a change in column 5 brings
    // the measure of column 6 into the same pass.
    void OnMeasureChanged(CMidiMeasure*) override
    {
        for (CMidiMeasure* measure : span)
            measure->MarkForRebuild(false);
    }
    // The span is set by the test and is independent of the measures the group is registered in. A
    // measure may hear the group without being marked by it.
    std::vector<CMidiMeasure*> span;  // the measures the slur runs through
    // Measures are appended in the order they are rendered, so the list shows both which measures
    // were rebuilt and in what order. The test clears it between passes.
    std::vector<CMidiMeasure*> rendered;
};

// Index 0 of a column is the master track's measure, and the measure of staff s stands at index s
// + 1. The tests reach staff measures through doc.Twin, which counts staves, so the master needs
// this way in.
CMidiMeasure* MasterMeasure(CMidiPart& part, int column)
{
    return part.GetSystem(column)->GetMeasure(0);
}

}  // namespace

TEST(MidiUpdateQueue, AddsOnceRemovesEveryOccurrenceAndKeepsColumnsHighTracksFirst)
{
    TwinDocument doc(2, 3);
    doc.Attach();
    CMidiPart& part = doc.MidiPart();
    CMidiUpdateQueue& queue = part.GetUpdateQueue();
    ASSERT_TRUE(queue.IsEmpty());

    CMidiMeasure* track2 = doc.Twin(1, 1);
    CMidiMeasure* track1 = doc.Twin(1, 0);
    CMidiMeasure* master = MasterMeasure(part, 1);
    CMidiMeasure* later = doc.Twin(2, 0);
    // The second Add of the same measure must change neither the queue nor the work list; both are
    // still of size 1.
    queue.Add(track2);
    queue.Add(track2);
    EXPECT_EQ(queue.GetQueued().size(), 1u);
    EXPECT_EQ(queue.GetWorkList().size(), 1u);
    // The adds come out of order on purpose: column 1 track 2, then column 2, then the master and
    // track 1 of column 1. The queue has to place each one by column and track, not by time of
    // arrival.
    queue.Add(later);
    queue.Add(master);
    queue.Add(track1);
    // Column by column; in a column the highest track first, the master track last.
    EXPECT_EQ(queue.GetQueued(), (std::vector<CMidiMeasure*>{track2, track1, master, later}));

    queue.Remove(track2);
    EXPECT_FALSE(queue.IsQueued(track2));
    // The work list is a second list beside the queue, and Remove has to clear the measure from
    // both.
    EXPECT_EQ(std::count(queue.GetWorkList().begin(), queue.GetWorkList().end(), track2), 0);
    // A measure that leaves its track leaves the queue too.
    CMidiTrack* track = later->GetTrack();
    track->RemoveMeasure(later, true);
    EXPECT_EQ(queue.GetQueued(), (std::vector<CMidiMeasure*>{track1, master}));
    // A processing pass leaves both lists empty, so nothing is rebuilt again by the next pass.
    queue.Process(true);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_TRUE(queue.GetWorkList().empty());
}

TEST(MidiUpdateQueue, AMarkedMeasureRebuildsItsMasterMeasureAndTheMeasuresOfItsGroups)
{
    TwinDocument doc(2, 8);
    doc.Attach();
    CMidiPart& part = doc.MidiPart();
    ProbeGroup slur;
    // A slur on staff 2 from column 5 into column 6; the probe also hears the master measures and staff 1.
    slur.span = {doc.Twin(5, 1), doc.Twin(6, 1)};
    // The probe is registered in five measures while its span holds two. The measure of staff 1 in
    // column 5 is there as a control: nothing marks it, so it must not be rendered.
    for (CMidiMeasure* measure : {doc.Twin(5, 1), doc.Twin(6, 1), MasterMeasure(part, 5), MasterMeasure(part, 6),
                                  doc.Twin(5, 0)})
        measure->AddNoteGroup(&slur);

    doc.Twin(5, 1)->MarkForRebuild(false);
    part.GetUpdateQueue().Process(true);
    // Only the staff 2 measure of column 5 was marked. The group adds its neighbour in column 6,
    // and each of the two brings in the master measure of its column. The order is that of the
    // queue: column 5 before column 6, and the master last in each.
    EXPECT_EQ(slur.rendered, (std::vector<CMidiMeasure*>{doc.Twin(5, 1), MasterMeasure(part, 5), doc.Twin(6, 1),
                                                           MasterMeasure(part, 6)}));
    EXPECT_TRUE(part.GetUpdateQueue().IsEmpty());

    // Without group rendering the groups neither expand the queue nor render.
    slur.rendered.clear();
    doc.Twin(5, 1)->MarkForRebuild(false);
    part.GetUpdateQueue().Process(false);
    EXPECT_TRUE(slur.rendered.empty());
}

TEST(MidiUpdateQueue, OnlyANonEmptyQueueTouchesTheTempo)
{
    TwinDocument doc(1, 2);
    CMidi& midi = doc.Attach();
    CMidiTrackEvent* tempo = midi.FindTempoEvent(1);
    ASSERT_NE(tempo, nullptr);
    // Tick 7 is a deliberately wrong time that serves as a trace. It stays as long as no pass
    // recalculates the tempo events, and goes back to 0 once one does.
    tempo->SetTimes(7, 7);
    midi.ProcessUpdates(true);
    EXPECT_EQ(tempo->GetStart(), 7);
    // The marked measure has nothing to do with the tempo; any entry in the queue is enough for
    // the tempo times to be set again.
    doc.Twin(1)->MarkForRebuild(false);
    midi.ProcessUpdates(true);
    EXPECT_EQ(tempo->GetStart(), 0);
}

TEST(MidiUpdateQueue, TheSwitchComesBackOnAfterAFailure)
{
    // The switch is shared state that another test may have left off. The comma expression turns
    // it on and yields true, so this line prepares the switch and can't fail.
    ASSERT_TRUE(IsScoreMidiSyncOn() || (SetScoreMidiSync(true), true));
    // The exception leaves the block while the pause is alive. Unwinding destroys the pause before
    // the handler runs, and its destructor has to put the switch back.
    try {
        CScoreMidiSyncPause pause;
        EXPECT_FALSE(IsScoreMidiSyncOn());
        throw std::runtime_error("conversion failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(IsScoreMidiSyncOn());
}

// A pause inside a pause (an edit of a score's twin whose rebuild pauses again) leaves the switch off until the
// outer one ends.
TEST(MidiUpdateQueue, ANestedPauseKeepsTheSwitchOffUntilTheOuterEnds)
{
    ASSERT_TRUE(IsScoreMidiSyncOn() || (SetScoreMidiSync(true), true));
    {
        CScoreMidiSyncPause outer;
        {
            CScoreMidiSyncPause inner;
            EXPECT_FALSE(IsScoreMidiSyncOn());
        }
        // The inner pause has ended here. It must restore the state it found, which was off,
        // instead of simply turning the switch on.
        EXPECT_FALSE(IsScoreMidiSyncOn());
    }
    EXPECT_TRUE(IsScoreMidiSyncOn());
}

TEST(ScoreTwinSync, ControllerEventsFollowTheValuesOfTheirSource)
{
    TwinDocument doc;
    auto* source = new TestController(doc.NewId());
    doc.At(0).AddChunk(source);
    doc.Attach();
    ASSERT_EQ(source->GetMidiEventCount(), 2);
    CMidiTrackEvent* second = source->GetMidiEvent(1);
    EXPECT_EQ(second->GetStart(), 120);
    EXPECT_EQ(second->GetValue(), 11);

    // The field is changed directly and not through an undo operation, so the test itself has to
    // report the measure as changed and then run the updates.
    source->count = 1;
    MidiSyncMeasureChanged(&doc.At(0));
    doc.Midi().ProcessUpdates(true);
    EXPECT_EQ(source->GetMidiEventCount(), 1);
    // The event of the value that is gone must leave the measure too, not just the list of its
    // source.
    EXPECT_EQ(doc.Twin(0)->IndexOfEvent(second), -1);

    // Values the source gains later get their events.
    source->count = 3;
    MidiSyncMeasureChanged(&doc.At(0));
    doc.Midi().ProcessUpdates(true);
    EXPECT_EQ(source->GetMidiEventCount(), 3);
    doc.ExpectTwinInStep("after the source grew");
}

TEST(ScoreTwinSync, ContentEditsReachTheTwinAndUndoRedoKeepItInStep)
{
    TwinDocument doc(1, 2);
    CStemChunk* stem = doc.AddAfterRests(0, 1, 4);
    CNoteChunk* head = stem->GetNote(0);
    auto* tempo = new CTempoMarkChunk(doc.NewId());
    tempo->SetTempo(4, 0, 100, true);
    doc.At(1).AddChunk(tempo);
    doc.Attach();

    // Each edit pairs the change with a check of its value in the twin. The check looks the MIDI
    // partner up again each time, because it also runs after redo, when the partner may be another
    // object. An ASSERT inside it leaves only the lambda, not the test.
    struct Edit {
        const char* what;
        std::function<void()> run;
        std::function<void()> check;
    };
    const Edit edits[] = {
        {"a note's velocity", [&] { head->SetHeadParam2WithUndo(doc.Transaction(), 40); },
         [&] { EXPECT_EQ(MidiNoteOf(head)->GetVelocity(), 40); }},
        {"a tempo", [&] { tempo->SetTempoWithUndo(doc.Transaction(), 4, 0, 66); },
         [&] { EXPECT_EQ(static_cast<CMidiTempo*>(tempo->GetMidiPartner())->GetBpm(), 66); }},
        {"a lyric", [&] { stem->GetOwnerEvent()->SetLyricWithUndo(doc.Transaction(), 0, "do", ' '); },
         [&] {
             auto* lyric = dynamic_cast<CMidiLyricText*>(stem->GetOwnerEvent()->GetMidiPartner());
             ASSERT_NE(lyric, nullptr);
             EXPECT_EQ(lyric->GetText(), "do ");
         }},
        {"a new note", [&] { doc.At(1).InsertNoteAt(doc.Transaction(), 64, 0.5, 1u << 4, 0); },
         [&] {
             std::vector<std::int32_t> starts;
             for (const CMidiTrackEvent* event : doc.Twin(1)->GetEvents())
                 if (dynamic_cast<const CMidiNote*>(event))
                     starts.push_back(event->GetStart());
             // The insert position 0.5 is a fraction of the measure: half of 480 ticks is 240. The
             // list must match as a whole, so a second note would fail the check too.
             EXPECT_EQ(starts, std::vector<std::int32_t>{240}) << "one note, in the middle of the measure";
         }},
    };
    // The edits build on each other: every round ends with the redo, so the next one starts from
    // the changed document and takes its own snapshot. A round runs one transaction, undoes it and
    // redoes it, and compares the twin with the text taken at the same state.
    for (const Edit& edit : edits) {
        const std::string before = TwinShot(doc.Midi());
        doc.Transaction().Begin(44000);
        edit.run();
        doc.Transaction().End();
        edit.check();
        const std::string after = TwinShot(doc.Midi());
        // This guards the comparisons below: if the edit never reached the twin, before and after
        // would be equal and the undo and redo checks would pass without proving anything.
        EXPECT_NE(after, before) << edit.what;
        doc.ExpectTwinInStep(edit.what);
        ASSERT_TRUE(doc.Stack().Undo());
        EXPECT_EQ(TwinShot(doc.Midi()), before) << edit.what << ": after undo";
        doc.ExpectTwinInStep(edit.what);
        ASSERT_TRUE(doc.Stack().Redo());
        EXPECT_EQ(TwinShot(doc.Midi()), after) << edit.what << ": after redo";
        doc.ExpectTwinInStep(edit.what);
        edit.check();
    }
}

TEST(ScoreTwinSync, StructuralEditsMakeTwinsAndUndoRedoKeepThemInStep)
{
    TwinDocument doc(2, 2);
    doc.AddAfterRests(0, 0, 4);
    doc.AddAfterRests(1, 2, 3, 2, 1);
    doc.Attach();

    struct Edit {
        const char* what;
        std::function<void()> run;
    };
    // The lambdas fetch grid, part and measure through the document when they run. The edits
    // before them have already inserted a column, a staff and a part, so cells are meant as they
    // stand at that moment.
    const Edit edits[] = {
        {"a column", [&] { doc.Grid().InsertSystemWithUndo(doc.Transaction(), 1, false); }},
        {"a staff", [&] { doc.part->InsertStaffWithUndo(doc.Transaction(), CStaff::kMainStaff, 1); }},
        {"a part", [&] { doc.Score().InsertPartWithUndo(doc.Transaction(), 1); }},
        {"a measure's deletion", [&] { doc.At(0, 0).DeleteWithUndo(doc.Transaction()); }},
    };
    for (const Edit& edit : edits) {
        const std::string before = TwinShot(doc.Midi());
        doc.Transaction().Begin(44000);
        edit.run();
        doc.Transaction().End();
        const std::string after = TwinShot(doc.Midi());
        EXPECT_NE(after, before) << edit.what;
        doc.ExpectTwinInStep(edit.what);
        ASSERT_TRUE(doc.Stack().Undo()) << edit.what;
        EXPECT_EQ(TwinShot(doc.Midi()), before) << edit.what << ": after undo";
        ASSERT_TRUE(doc.Stack().Redo()) << edit.what;
        EXPECT_EQ(TwinShot(doc.Midi()), after) << edit.what << ": after redo";
        doc.ExpectTwinInStep(edit.what);
    }
}

// Columns 0 | 1 2 under two signatures of equal values: the twin of column 1 shows none of its own. Changing the
// first signature changes only the twin of its column; the twin of column 1 keeps its signature and now shows it.
TEST(ScoreTwinSync, ASignatureChangeReachesOnlyTheTwinsOfItsColumns)
{
    TwinDocument doc(1, 3);
    CTimeSignatureChunk* first = doc.Grid().GetSystem(0)->GetTimeSignature();
    ASSERT_NE(first, nullptr);
    // The first signature covers all three columns at the start. Columns 1 and 2 have to be taken
    // out of it before the new signature can hold them.
    for (int k = 1; k < 3; ++k)
        first->RemoveSystem(doc.Grid().GetSystem(k));
    doc.Grid().NewTimeSignature(doc.NewId(), doc.Grid().GetSystem(1))->SetValues(4, 4, false);
    doc.Grid().LinkTimeSignatures();
    doc.Attach();
    const CMidiPart& part = doc.MidiPart();
    // Equal values in a row are shown once, so the twin of column 1 has no signature event as long
    // as both signatures are 4/4.
    ASSERT_EQ(part.GetSystem(1)->GetTimeSignatureEvent(), nullptr);
    const std::string before = TwinShot(doc.Midi());

    doc.Transaction().Begin(44068);
    ASSERT_TRUE(doc.Transaction().Add(std::make_unique<COpTimeSignatureChg>(first, 3, 4, false)));
    doc.Transaction().End();
    EXPECT_EQ(part.GetSystem(0)->GetNumerator(), 3);
    EXPECT_EQ(part.GetSystem(1)->GetNumerator(), 4);
    EXPECT_EQ(part.GetSystem(2)->GetNumerator(), 4);
    // With 3/4 before it, the unchanged 4/4 of column 1 is now a change of metre and needs an
    // event.
    EXPECT_NE(part.GetSystem(1)->GetTimeSignatureEvent(), nullptr);
    // Column 2 starts after one 3/4 measure of 3 * 120 = 360 ticks and one 4/4 measure of 480, at
    // 840. The shorter first column has to shift all that follows.
    EXPECT_EQ(part.GetSystem(2)->GetStart(), 360 + 480);
    doc.ExpectTwinInStep("after the change");
    const std::string after = TwinShot(doc.Midi());
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(TwinShot(doc.Midi()), before);
    ASSERT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(TwinShot(doc.Midi()), after);
}

TEST(ScoreTwinSync, ATrackAddedToATwinPartComesWithItsStaffInOneStep)
{
    TwinDocument doc(2, 2);
    doc.AddAfterRests(0, 0, 4);
    doc.Attach();
    ASSERT_EQ(doc.MidiPart().GetTrackCount(), 3) << "the master track and one per staff";
    const std::string before = TwinShot(doc.Midi());

    struct Case {
        int index;         // where the track is asked for
        int staff;         // where its staff lands
        const char* what;
    };
    // Track 0 is the master, so a track at index i belongs to staff i - 1: index 1 gives staff 0,
    // and index 2 gives staff 1. An index past the end is cut back to the end, so 99 lands on
    // staff 2 just as 3 does.
    const Case cases[] = {{3, 2, "after the last track"}, {99, 2, "beyond the tracks"}, {1, 0, "before the first staff"},
                          {2, 1, "between the staves"}};
    for (const Case& c : cases) {
        CMidiPart& part = doc.MidiPart();  // the twin is built afresh by each check
        const std::size_t steps = doc.Stack().GetUndoCount();
        // No Begin or End stands around this call. The undo count must still grow by exactly one,
        // with the staff and the track in the same step.
        CMidiTrack* track = CMidiPart::AddTrack(doc.Transaction(), &part, c.index, "new track");
        ASSERT_NE(track, nullptr) << c.what;
        EXPECT_EQ(doc.Stack().GetUndoCount(), steps + 1) << c.what << ": one step";
        ASSERT_EQ(doc.Grid().GetStaffCount(), 3) << c.what;
        CStaff* staff = doc.Grid().GetStaff(c.staff);
        EXPECT_EQ(track->GetScorePartner(), staff) << c.what;
        EXPECT_EQ(part.GetTrack(c.staff + 1), track) << c.what;
        EXPECT_EQ(staff->GetName(), "new track") << c.what;
        ASSERT_EQ(staff->GetMeasureCount(), 2) << c.what;
        EXPECT_TRUE(staff->GetMeasure(0)->IsVisible() && staff->GetMeasure(1)->IsVisible()) << c.what;
        EXPECT_EQ(track->GetMeasureCount(), 2) << c.what << ": a measure in every system";
        doc.ExpectTwinInStep(c.what);
        // The undo brings the document back to two staves, so every case starts from the same
        // state and the one snapshot taken before the loop serves them all.
        ASSERT_TRUE(doc.Stack().Undo()) << c.what;
        EXPECT_EQ(doc.Grid().GetStaffCount(), 2) << c.what;
        EXPECT_EQ(TwinShot(doc.Midi()), before) << c.what << ": undo takes staff and track away together";
    }
}

TEST(ScoreTwinSync, ThousandsOfColumnsAppendedInOneStepAreFoundByIdInBothModelsAndUndoFreesTheirIds)
{
    // Each column inserted checks that its id is free, in the score and in the twin; the check must stay right
    // at every size, and an id held already must still be refused.
    constexpr int kAdded = 2000;
    TwinDocument doc(2, 1);
    doc.Attach();
    doc.Transaction().Begin(44000);
    // The index is the current column count, so each insert appends. All inserts share one
    // transaction and are undone together.
    for (int k = 0; k < kAdded; ++k)
        ASSERT_NE(doc.Grid().InsertSystemWithUndo(doc.Transaction(), doc.Grid().GetSystemCount(), false), nullptr) << k;
    doc.Transaction().End();
    ASSERT_EQ(doc.Grid().GetSystemCount(), kAdded + 1);
    ASSERT_EQ(doc.MidiPart().GetSystemCount(), kAdded + 1);
    std::vector<std::uint32_t> ids;
    for (int k = 0; k <= kAdded; ++k) {
        // Lookup by id is checked in both directions: the score must return the column with its
        // index, and the twin must return the very system that is linked to that column.
        CSystem* column = doc.Grid().GetSystem(k);
        int index = -1;
        EXPECT_EQ(doc.Grid().FindSystemById(column->GetId(), &index), column) << k;
        EXPECT_EQ(index, k);
        EXPECT_EQ(doc.MidiPart().FindSystemById(static_cast<std::int32_t>(column->GetId())), column->GetMidiPartner())
            << k;
        ids.push_back(column->GetId());
    }
    const std::string after = TwinShot(doc.Midi());
    doc.ExpectTwinInStep("after the append");

    doc.Transaction().Begin(44001);
    // The id in the middle belongs to a column that exists, so Add must return false and insert
    // nothing.
    EXPECT_FALSE(doc.Transaction().Add(std::make_unique<COpSystemIns>(doc.part, ids[kAdded / 2], 0, 1, false)))
        << "a column id held already";
    doc.Transaction().End();
    EXPECT_EQ(doc.Grid().GetSystemCount(), kAdded + 1);

    // One undo has to take back all 2000 columns. That holds only if the transaction with the
    // refused operation left no step of its own on the stack.
    ASSERT_TRUE(doc.Stack().Undo());
    ASSERT_EQ(doc.Grid().GetSystemCount(), 1);
    ASSERT_EQ(doc.MidiPart().GetSystemCount(), 1);
    // Entry 0 is the column the document began with, which undo keeps, so the search for freed ids
    // starts at 1.
    for (std::size_t k = 1; k < ids.size(); ++k) {
        EXPECT_EQ(doc.Grid().FindSystemById(ids[k]), nullptr) << k;
        EXPECT_EQ(doc.MidiPart().FindSystemById(static_cast<std::int32_t>(ids[k])), nullptr) << k;
    }
    ASSERT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(TwinShot(doc.Midi()), after) << "the same ids come back";
    for (std::size_t k = 0; k < ids.size(); ++k)
        EXPECT_EQ(doc.Grid().FindSystemById(ids[k]), doc.Grid().GetSystem(static_cast<int>(k))) << k;
}

TEST(ScoreTwinSync, AMovedTempoGoesBackToItsPlaceInTimeOrder)
{
    TwinDocument doc;
    doc.AddRest(0, 1000, 2);
    auto* early = new CTempoMarkChunk(doc.NewId());
    early->SetTempo(4, 0, 60, true);
    early->SetPosition(0);
    doc.At(0).AddChunk(early);
    auto* middle = new CTempoMarkChunk(doc.NewId());
    middle->SetTempo(4, 0, 90, true);
    middle->SetPosition(16384);
    doc.At(0).AddChunk(middle);
    CMidi& midi = doc.Attach();
    // The event is remembered before the move and checked after it. The update must shift this
    // same object within the master measure, not replace it with a new one.
    auto* moved = dynamic_cast<CMidiTempo*>(early->GetMidiPartner());
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(midi.FindTempoEvent(300), middle->GetMidiPartner());

    // Position 30000 lies beyond the other mark's 16384, so the two tempos change places in time.
    // A new start alone is not enough: the event also has to move in the list.
    early->SetPosition(30000);
    MidiSyncMeasureChanged(&doc.At(0));
    midi.ProcessUpdates(true);
    const CMidiMeasure* master = moved->GetMeasure();
    ASSERT_NE(master, nullptr);
    EXPECT_GT(moved->GetStart(), static_cast<CMidiTempo*>(middle->GetMidiPartner())->GetStart());
    EXPECT_TRUE(std::is_sorted(master->GetEvents().begin(), master->GetEvents().end(),
                               [](const CMidiTrackEvent* a, const CMidiTrackEvent* b) {
                                   return a->GetStart() < b->GetStart();
                               }));
    // Tick 479 is the last one of a 480-tick measure. The search should return the last tempo at
    // or before it, so it would be wrong if the list had kept its old order.
    EXPECT_EQ(midi.FindTempoEvent(479), moved) << "the tempo in force at the end is the moved one";
    doc.ExpectTwinInStep("after the move");
}

TEST(ScoreTwinSync, AMeasureMovedToAnotherCellTakesItsTwinAlong)
{
    TwinDocument doc(2, 2);
    doc.AddAfterRests(0, 0, 4);
    doc.AddAfterRests(1, 2, 3, 2, 1);
    doc.Attach();
    CMeasure* first = &doc.At(0, 0);
    CMeasure* second = &doc.At(1, 1);
    // The track is taken before the swap, since afterwards the second measure stands in the other
    // track.
    CMidiTrack* lowerTrack = second->GetMidiMeasure()->GetTrack();
    const std::string before = TwinShot(doc.Midi());

    doc.Transaction().Begin(44000);
    // The operation names two cells by staff and column. They differ in both, so the twins have to
    // change track and system at once.
    ASSERT_TRUE(doc.Transaction().Add(std::make_unique<COpSwapMeasures>(first->GetStaff(), first->GetSystem(),
                                                                        second->GetStaff(), second->GetSystem())));
    doc.Transaction().End();
    ASSERT_EQ(&doc.At(1, 1), first);
    ASSERT_NE(first->GetMidiMeasure(), nullptr);
    EXPECT_EQ(first->GetMidiMeasure()->GetSystem(), doc.MidiPart().GetSystem(1)) << "the twin moved with it";
    EXPECT_EQ(first->GetMidiMeasure()->GetTrack(), lowerTrack);
    // A twin inserted without the other one being taken out would give this track three measures.
    EXPECT_EQ(lowerTrack->GetMeasureCount(), 2) << "one measure per column still";
    const std::string after = TwinShot(doc.Midi());
    EXPECT_NE(after, before);
    doc.ExpectTwinInStep("after the swap");

    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(TwinShot(doc.Midi()), before);
    doc.ExpectTwinInStep("after undo");
    ASSERT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(TwinShot(doc.Midi()), after);
    doc.ExpectTwinInStep("after redo");
}
