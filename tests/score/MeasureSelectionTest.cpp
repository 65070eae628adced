// Commands on the selected stems and rests of a measure and of a staff, the separation of selected events into
// one event per voice, the collection of a measure's objects into the editor's selection and the copy marks of
// chosen voices. Edits are compared whole after they ran, after undo and after redo.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/Selection.h"
#include "notation/BarlineChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/LongChunkEnd.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/StemChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/TupletChunkData.h"
#include "tests/notation/MarkFixture.h"
#include "tests/score/EditFixture.h"
#include "undo/OperationStack.h"
#include "undo/OperationTransaction.h"

using namespace notationtest;

namespace {

// Runs `edit` in one step; the score's whole state after it differs from before, undo gives back the state
// before and redo the state after.
void CheckWhole(MarkDocument& doc, const std::function<void()>& edit)
{
    // Taken before the step opens, so whatever the edit or the closing of the transaction changes
    // shows up as a difference.
    const edittest::WholeState before = edittest::Capture(doc.Score());
    const std::size_t steps = doc.Stack().GetUndoCount();
    doc.Transaction().Begin(44000);
    edit();
    doc.Transaction().End();
    const edittest::WholeState after = edittest::Capture(doc.Score());
    EXPECT_FALSE(after == before) << "the edit changed nothing";
    // The asserts stop the helper here, since an undo without exactly one new step would take back
    // something else. They return from this helper only; the calling test goes on with its own
    // checks.
    ASSERT_EQ(doc.Stack().GetUndoCount(), steps + 1);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(edittest::Capture(doc.Score()), before) << "after undo";
    ASSERT_TRUE(doc.Stack().Redo());
    EXPECT_EQ(edittest::Capture(doc.Score()), after) << "after redo";
}

// Two events in the first measure, each with stems in voices 0 and 1: in the first both stems are selected, in
// the second only voice 0; a third event in the second measure has a selected stem. Every stem carries a
// staccato below.
struct SelectedStems : MarkDocument {
    SelectedStems()
    {
        // Each row is column, position, voice slot and selection, and its place in the list is the
        // index the tests use in `stems`. Rows with equal column and position share one event: 0
        // and 1 the first, 2 and 3 the second, 4 alone in the next measure.
        for (auto [column, position, slot, selected] :
             {std::tuple{0, 1000, 0, true}, std::tuple{0, 1000, 1, true}, std::tuple{0, 9000, 0, true},
              std::tuple{0, 9000, 1, false}, std::tuple{1, 4000, 0, true}}) {
            // The heads of the two voices start two step codes apart, 32772 in voice 0 and 32774
            // in voice 1, so that a head moved by one step shows neither of the starting codes.
            CStemChunk* stem = AddStem(column, position, slot, 5, 32772 + 2 * slot);
            CStemArticulations marks = stem->GetArticulations();
            // Byte 0 is the staccato that the deleting command must clear, byte 11 a value it must
            // leave alone; the cases below read both back.
            marks.bytes[0] = 1;
            marks.bytes[11] = 40;  // a MIDI option of the marks
            stem->SetArticulations(marks);
            // Every stem starts from the same known direction, so a stem that the half beam
            // command reached is told by its value differing from kHalfBeam.
            stem->SetParam(CStemChunk::kParamHalfBeam, kHalfBeam);
            if (selected)
                stem->Select();
            stems.push_back(stem);
        }
        // The heads' steps and accidentals counted in their measures, as a loaded score has them: an edit that
        // moves a head counts them again, and its undo must give back these bytes.
        for (CStemChunk* stem : stems)
            stem->GetMeasure()->UpdateAccidentals();
    }
    // Index 3 is voice 1 of the second event, the one row with `false` in the constructor's list.
    // The two must be changed together.
    bool Selected(std::size_t i) const { return i != 3; }
    static constexpr std::int32_t kHalfBeam = 1;  // the direction every stem starts with
    std::vector<CStemChunk*> stems;
};

// Each case runs one staff command and then asks its predicate about all five stems. The answer
// must equal Selected(), so a selected stem left out fails as well as an unselected stem that was
// touched.
TEST(MeasureStemCommands, EachActsOnTheSelectedStemsOnly)
{
    struct Case {
        const char* name;
        std::function<void(SelectedStems&)> edit;
        std::function<bool(const CStemChunk&)> changed;  // whether a stem shows the edit
    };
    // The deletion answers 4 because four of the five stems are selected and each carries a single
    // mark, the staccato.
    const Case cases[] = {
        {"half beam", [](SelectedStems& d) { d.Staff().SetHalfBeamDirection(d.Transaction()); },
         [](const CStemChunk& stem) { return stem.GetParam(CStemChunk::kParamHalfBeam) != SelectedStems::kHalfBeam; }},
        {"delete articulations",
         [](SelectedStems& d) { EXPECT_EQ(d.Staff().DeleteSelectedArticulations(d.Transaction()), 4); },
         [](const CStemChunk& stem) {
             // Checked within the predicate and so for every stem, selected or not: deleting the
             // marks clears byte 0 but leaves byte 11 at 40.
             EXPECT_EQ(stem.GetArticulations().bytes[11], 40) << "the MIDI options stay";
             return stem.GetArticulations().bytes[0] == 0;
         }},
        {"change articulation (tenuto above)",
         [](SelectedStems& d) { d.Staff().ChangeSelectedArticulations(d.Transaction(), 2, 1); },
         [](const CStemChunk& stem) { return stem.GetArticulations().bytes[4] == -1; }},
        {"shift by one step", [](SelectedStems& d) { d.Staff().ForEachVerticalEvent(d.Transaction(), 1, 0); },
         [](const CStemChunk& stem) {
             // The starting codes of both voices are excluded, so one predicate serves stems of
             // either voice: an untouched stem still shows 32772 or 32774.
             const std::int32_t step = stem.GetNote(0)->GetStepCode();
             return step != 32772 && step != 32774;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document per case, since CheckWhole ends with the edit redone and the next case
        // needs the untouched starting state.
        SelectedStems doc;
        CheckWhole(doc, [&] { c.edit(doc); });
        // The document is in its redone state here, so the predicates also show that redo reached
        // the same stem objects.
        for (std::size_t i = 0; i < doc.stems.size(); ++i)
            EXPECT_EQ(c.changed(*doc.stems[i]), doc.Selected(i)) << "stem " << i;
    }
}

TEST(MeasureStemCommands, SwapExchangesTheVoicesOfTheSelectedStemsOfAnEvent)
{
    SelectedStems doc;
    // The events are fetched before the swap and kept, so the checks below look into the same two
    // events whichever stem sits in which slot.
    auto* both = static_cast<CVerticalEventChunk*>(doc.stems[0]->GetOwnerEvent());
    auto* one = static_cast<CVerticalEventChunk*>(doc.stems[2]->GetOwnerEvent());
    CheckWhole(doc, [&] { doc.Staff().SwapSelectedStems(doc.Transaction()); });
    EXPECT_EQ(both->GetVoiceChunk(0), doc.stems[1]);
    EXPECT_EQ(both->GetVoiceChunk(1), doc.stems[0]);
    EXPECT_EQ(one->GetVoiceChunk(0), doc.stems[2]) << "one selected stem has nobody to swap with";
    EXPECT_EQ(one->GetVoiceChunk(1), doc.stems[3]);
}

TEST(MeasureStemCommands, NothingSelectedRecordsNothing)
{
    // The selection is the only thing taken away: the stems keep their marks and half beams, so
    // the commands would have something to change if they ignored the selection.
    SelectedStems doc;
    for (CStemChunk* stem : doc.stems)
        stem->Deselect();
    // All five commands share one transaction. A record made by any one of them would leave a step
    // on the stack, so the single count at the end covers them all.
    doc.Transaction().Begin(44000);
    doc.Staff().SwapSelectedStems(doc.Transaction());
    doc.Staff().SetHalfBeamDirection(doc.Transaction());
    EXPECT_EQ(doc.Staff().DeleteSelectedArticulations(doc.Transaction()), 0);
    doc.Staff().ChangeSelectedArticulations(doc.Transaction(), 1, 0);
    doc.Staff().ForEachVerticalEvent(doc.Transaction(), 1, 0);
    doc.Transaction().End();
    EXPECT_EQ(doc.Stack().GetUndoCount(), 0u);
}

TEST(MeasureAlignment, ASelectedEventIsSeparatedIntoOneEventPerVoice)
{
    SelectedStems doc;
    CMeasure& measure = doc.At(0);
    // Four stems but two chunks, since stems at one position share an event. Separating the first
    // event must therefore give three.
    ASSERT_EQ(measure.GetChunks().size(), 2u);
    // The second event is selected too (through its voice 0); deselect it so that only the first separates.
    doc.stems[2]->Deselect();
    CheckWhole(doc, [&] { doc.Staff().SeparateSelectedEvents(doc.Transaction()); });
    std::vector<const CVerticalEventChunk*> events;
    // A chunk of another kind would come out as null here; the loop below stops the test before
    // such a pointer is used.
    for (const CMeasureChunk* chunk : measure.GetChunks())
        events.push_back(dynamic_cast<const CVerticalEventChunk*>(chunk));
    ASSERT_EQ(events.size(), 3u);
    for (const CVerticalEventChunk* event : events)
        ASSERT_NE(event, nullptr);
    // Both parts stay at the position of the event they came from, in front of the untouched event
    // at 9000.
    EXPECT_EQ(events[0]->GetPosition(), 1000);
    EXPECT_EQ(events[1]->GetPosition(), 1000);
    EXPECT_EQ(events[0]->CountVoices(false), 1);
    EXPECT_EQ(events[1]->CountVoices(false), 1);
    // One voice in each event is not enough: the two stems must also have ended up with different
    // owners.
    EXPECT_NE(doc.stems[0]->GetOwnerEvent(), doc.stems[1]->GetOwnerEvent());
    EXPECT_EQ(events[2]->CountVoices(false), 2) << "an unselected event keeps its voices";
}

TEST(MeasureSelectionSets, AWholeMeasureAndItsSelectedObjects)
{
    SelectedStems doc;
    doc.Grid().NewTimeSignature(doc.NewId(), &(*doc.Grid().GetSystem(0)))->SetValues(3, 4, false);
    doc.Grid().LinkTimeSignatures();
    CClefChunk* clef = doc.AddClef(0, 0, CClefChunk::kBass);
    CMeasure& measure = doc.At(0);
    // Counting instead of searching makes an expected 1 rule out an object entered twice as well
    // as a missing one.
    const auto count = [](const CSelection& selection, const CChunk* object) {
        return std::count(selection.GetObjects().begin(), selection.GetObjects().end(), object);
    };

    CSelection whole;
    measure.SelectWholeMeasureInto(whole);
    // The time signature, the clef, two events with two stems and one note each.
    EXPECT_EQ(whole.GetObjects().size(), 1u + 1u + 2u * (1u + 2u * 2u));
    EXPECT_EQ(count(whole, measure.GetSystem()->GetTimeSignature()), 1);
    EXPECT_EQ(count(whole, clef), 1);
    EXPECT_EQ(count(whole, doc.stems[3]), 1) << "unselected members too";
    EXPECT_EQ(count(whole, doc.stems[3]->GetNote(0)), 1);
    ASSERT_EQ(whole.GetMeasures().size(), 1u);
    EXPECT_EQ(whole.GetMeasures()[0], &measure);

    CSelection picked;
    measure.CollectSelectionInto(picked);
    // Stems 0, 1 and 2 with one note each make 3 * 2 = 6. Their owner events are not added, and
    // stem 4 belongs to the next measure.
    EXPECT_EQ(picked.GetObjects().size(), 6u) << "the three selected stems of the measure with their notes";
    EXPECT_EQ(count(picked, doc.stems[3]), 0);
    EXPECT_EQ(count(picked, clef), 0);
    EXPECT_TRUE(picked.GetMeasures().empty());

    clef->Select();
    measure.GetSystem()->GetTimeSignature()->Select();
    CSelection more;
    measure.CollectSelectionInto(more);
    EXPECT_EQ(count(more, clef), 1);
    EXPECT_EQ(count(more, measure.GetSystem()->GetTimeSignature()), 1);

    // The mark on the measure outweighs the picking of single objects: the unselected stem 3 and
    // the events come in too, 1 + 1 + 2 * 5 = 12 objects as for `whole`.
    measure.SetWholeSelected();
    CSelection all;
    measure.CollectSelectionInto(all);
    EXPECT_EQ(all.GetObjects().size(), whole.GetObjects().size()) << "a whole-selected measure gives everything";

    // The column forwards to every measure; with a staff index only that staff's measures.
    CSelection column;
    (*doc.Grid().GetSystem(1)).AddToSelection(column, -1);
    // The measure of this column was never whole-selected, yet it is added: the call takes
    // measures regardless of their own state. Index -1 stands for all staves, while 3 below
    // matches none in this document.
    EXPECT_EQ(column.GetMeasures().size(), 1u);
    CSelection none;
    (*doc.Grid().GetSystem(1)).AddToSelection(none, 3);
    EXPECT_TRUE(none.GetMeasures().empty());
}

TEST(MeasureCopyMarks, OnlyTheChosenVoicesAndTheirSpanningMarkersAreMarked)
{
    SelectedStems doc;
    auto* clef = doc.AddClef(0, 0, CClefChunk::kTreble);
    CKeySignatureChunk* key = doc.AddKey(0, 2, 32);
    // A slur in voice 1 and one in voice 0.
    auto* inVoice1 = doc.AddMark(std::make_unique<CSlurChunkData>(doc.NewId()), 0, 999, 0, 1001);
    inVoice1->SetVoice(1);
    // Each slur closely encloses the event whose voice it shares, 999 to 1001 and 8999 to 9001, so
    // only the voice number decides which markers are marked.
    auto* inVoice0 = doc.AddMark(std::make_unique<CSlurChunkData>(doc.NewId()), 0, 8999, 0, 9001);
    inVoice0->SetVoice(0);
    const int voices[] = {1};
    // The third argument is the value given to chunks that belong to no voice, the fourth limits
    // the call to events. Here the clef and the key are marked along with voice 1.
    doc.At(0).MarkVoicesForCopy(voices, 1, true, false);
    EXPECT_FALSE(doc.stems[0]->IsCopySelected());
    EXPECT_TRUE(doc.stems[1]->IsCopySelected());
    EXPECT_FALSE(doc.stems[2]->IsCopySelected());
    EXPECT_TRUE(doc.stems[3]->IsCopySelected());
    // The event is marked as soon as one of its voices is, although its voice 0 stays unmarked.
    EXPECT_TRUE(doc.stems[1]->GetOwnerEvent()->IsCopySelected());
    EXPECT_TRUE(inVoice1->GetBeginMarker()->IsCopySelected());
    EXPECT_TRUE(inVoice1->GetEndMarker()->IsCopySelected());
    EXPECT_FALSE(inVoice0->GetBeginMarker()->IsCopySelected());
    EXPECT_TRUE(clef->IsCopySelected()) << "other chunks take the value";
    EXPECT_TRUE(key->IsCopySelected());

    const int first[] = {0};
    // This call starts from the marks left by the first one. Voice 0 is marked even though the
    // value is false, because the value concerns only the other chunks; the key loses its mark by
    // it, the clef is not touched.
    doc.At(0).MarkVoicesForCopy(first, 1, false, true);
    EXPECT_TRUE(doc.stems[0]->IsCopySelected());
    EXPECT_FALSE(doc.stems[1]->IsCopySelected()) << "the marks of another voice are cleared first";
    EXPECT_TRUE(clef->IsCopySelected()) << "events only: other chunks keep their marks";
    EXPECT_FALSE(key->IsCopySelected()) << "the key signature always takes the value";
}

TEST(StaffTuplets, MatchingTupletsInFollowingMeasuresAreHiddenUntilAGap)
{
    MarkDocument doc(5);
    // 3:2 tuplets in measures 0, 1 and 3 (a gap in 2), a 5:4 tuplet in measure 1.
    std::vector<CTupletChunkData*> tuplets;
    // The start is 100 plus the first number, so the two tuplets of measure 1 begin apart, at 103
    // and 105.
    for (auto [column, actual] : {std::pair{0, 3}, std::pair{1, 3}, std::pair{1, 5}, std::pair{3, 3}}) {
        auto owned = std::make_unique<CTupletChunkData>(doc.NewId());
        owned->SetRatio(actual, actual == 3 ? 2 : 4, "");
        tuplets.push_back(doc.AddMark(std::move(owned), column, 100 + actual, column, 30000));
    }
    // The search begins at the first tuplet and goes on measure by measure. Measure 1 holds a 3:2
    // beside the 5:4 and lets it continue; measure 2 holds none and ends it, so the 3:2 in measure
    // 3 is not reached.
    CheckWhole(doc, [&] { doc.Staff().HideMatchingTuplets(doc.Transaction(), 3, 2, tuplets[0], true); });
    EXPECT_TRUE(tuplets[0]->IsHidden());
    EXPECT_TRUE(tuplets[1]->IsHidden());
    EXPECT_FALSE(tuplets[2]->IsHidden()) << "other numbers";
    EXPECT_FALSE(tuplets[3]->IsHidden()) << "after a measure without a match";
}

TEST(StaffDismantle, EveryMeasureSpanningObjectAndTheStaffGo)
{
    MarkDocument doc(2);
    doc.Grid().InsertStaff(0, CStaff::kMainStaff, 1);
    // The inserted staff needs a measure in each of the two columns before the test can fill and
    // dismantle it.
    for (int k = 0; k < 2; ++k)
        CMeasure::Attach(std::make_unique<CMeasure>(doc.NewId()), doc.Grid().GetSystem(k), doc.Grid().GetStaff(1));
    CStaff* staff = doc.Grid().GetStaff(1);
    auto* event = new CVerticalEventChunk(doc.NewId());
    event->SetPosition(500);
    staff->GetMeasure(0)->AddChunk(event);
    event->AddVoiceChunk(new CRestChunk(doc.NewId(), 4, 0), 0);
    // One rest is enough for the refusal, and the staff count checked next shows that nothing was
    // taken apart on the way.
    EXPECT_FALSE(staff->DismantleIfComplete(nullptr)) << "a staff with music stays";
    ASSERT_EQ(doc.Grid().GetStaffCount(), 2);

    CScoreObjectList removed;
    staff->Dismantle(&removed);
    ASSERT_EQ(doc.Grid().GetStaffCount(), 1);
    std::string why;
    EXPECT_TRUE(doc.Grid().CheckGrid(&why)) << why;
    // The staff comes last in the list, after its contents. Anyone going through the list in order
    // meets the measures' objects before the staff that held them.
    EXPECT_EQ(removed.back(), static_cast<CScoreObject*>(staff));
    EXPECT_NE(std::find(removed.begin(), removed.end(), static_cast<CScoreObject*>(event)), removed.end());
    // The column must give up its slot for the removed staff too, or its slots would no longer
    // match the one staff left.
    EXPECT_EQ((*doc.Grid().GetSystem(0)).GetSlotCount(), 1);
}

TEST(GridBeaming, OnlyWholeSelectedMeasuresAreBeamedAgain)
{
    MarkDocument doc(2);
    // Eighths at 0 and 21504 ticks in both measures (beat groups of a quarter in 4/4: one beam per pair).
    for (int column : {0, 1}) {
        doc.AddStem(column, 100);
        doc.AddStem(column, 8292);
    }
    // Looks only at voice 0 of the first event in the column, which is enough because both stems
    // of a pair join one beam. The casts rely on the columns holding nothing but stems in their
    // events.
    const auto beamed = [&](int column) {
        auto* event = static_cast<CVerticalEventChunk*>(doc.At(column).FindFirstChunkOfType(MakeTag("vert")));
        return static_cast<CStemChunk*>(event->GetVoiceChunk(0))->IsBeamed();
    };
    // The refused call runs inside a transaction of its own, so that the empty stack afterwards
    // proves it recorded nothing.
    doc.Transaction().Begin(44194);
    EXPECT_FALSE(doc.Grid().RebeamSelectedMeasuresWithUndo(doc.Transaction())) << "no measure is selected";
    doc.Transaction().End();
    EXPECT_EQ(doc.Stack().GetUndoCount(), 0u);

    doc.At(1).SetWholeSelected();
    CheckWhole(doc, [&] { EXPECT_TRUE(doc.Grid().RebeamSelectedMeasuresWithUndo(doc.Transaction())); });
    EXPECT_FALSE(beamed(0));
    EXPECT_TRUE(beamed(1));
}

TEST(GridMarks, ClearingMarksReachesChunksBarlinesTimeSignaturesAndSpanningObjects)
{
    MarkDocument doc(2);
    CStemChunk* stem = doc.AddStem(0, 1000);
    // The tuplet runs from measure 0 into measure 1, so it is a marked object that no single
    // measure contains.
    auto* tuplet = doc.AddMark(std::make_unique<CTupletChunkData>(doc.NewId()), 0, 900, 1, 2000);
    CTimeSignatureChunk* time = doc.Grid().NewTimeSignature(doc.NewId(), doc.Grid().GetSystem(0));
    CBarlineChunk* end = doc.Grid().GetSystem(1)->GetEndBarline();
    CClefChunk* clef = doc.AddClef(1, 0, CClefChunk::kBass);
    for (CScoreObject* object : std::initializer_list<CScoreObject*>{stem->GetOwnerEvent(), tuplet, time, end, clef})
        object->SetMarked();
    // The highlight of a measure is a state apart from the marks set above, and ClearMarks has to
    // take it away as well.
    doc.At(1).SetHighlighted();
    doc.Grid().ClearMarks();
    for (CScoreObject* object : std::initializer_list<CScoreObject*>{stem->GetOwnerEvent(), tuplet, time, end, clef})
        EXPECT_FALSE(object->IsMarked()) << object->GetTag();
    EXPECT_FALSE(doc.At(1).IsHighlighted());
}

}  // namespace
