// Delete by group: what each removal routine takes away, the steps it records (none where there is nothing to
// remove), the transaction closed on every path, and the question before an end-of-line barline goes.

#include <algorithm>
#include <string>
#include <vector>

#include "core/TypeTags.h"
#include "editor/ClickTools.h"
#include "notation/BarlineChunk.h"
#include "notation/LongTremoloChunkData.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/StemChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "platform/ScriptedUi.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/editor/ScoreEditorTestSupport.h"
#include "undo/OperationStack.h"

namespace editortest {
namespace {

// The low 16 bits are 0x8004, which is 32772, the staff step that the plain-measure test presses
// on. Tests add 2 or 3 to this word to get a head at another height.
constexpr std::int32_t kMiddle = 0x88004;

// Works on part 0 and mostly on column 1 of its first staff. The helpers build notes through
// recorded transactions, so a test that needs a step count after building notes compares Steps()
// before and after the call instead of expecting a fixed number.
class ScoreEditorDeleteTest : public ScoreEditorTest {
protected:
    // The base fixture must run first, since the drawing and the cursor move use the document and
    // editor it provides.
    void SetUp() override
    {
        ScoreEditorTest::SetUp();
        DrawAll();
        editor->MoveTo(0, 0, 0);
    }
    // Looks the measure up through the grid on each call, so counts taken after a delete or an
    // undo see the current state.
    CMeasure* MeasureOf(int column) { return Part(0).GetSystemManager()->GetStaff(0)->GetMeasure(column); }
    // The transaction is closed before returning, so the editor command under test starts at depth
    // 0 and records its own step.
    CVerticalEventChunk* NewEvent(std::int32_t position)
    {
        doc.Transaction().Begin(44010);
        CVerticalEventChunk* event = CreateVerticalEventWithUndo(doc.Transaction(), MeasureOf(1), position);
        doc.Transaction().End();
        return event;
    }
    CStemChunk* NewStem(CVerticalEventChunk* event, int code = 4, std::int32_t word = kMiddle)
    {
        return InsertStemWithEditor(*editor, event, code, word);
    }
    // Counts by chunk tag, so other kinds of chunk in the measure's list do not affect the result.
    int EventCount()
    {
        int n = 0;
        for (CMeasureChunk* chunk : MeasureOf(1)->GetChunks())
            n += chunk->GetTag() == MakeTag("vert") ? 1 : 0;
        return n;
    }
    std::size_t Steps() { return doc.Stack().GetUndoCount(); }
    // Relies on the undo list putting the newest step first. With nothing to undo it gives an
    // empty string, so a comparison fails cleanly instead of reading front() of an empty list.
    std::string LastStep()
    {
        const std::vector<std::string> names = doc.Stack().FillListBox(COperationStack::kUndoCommand);
        return names.empty() ? std::string() : names.front();
    }
    void ExpectClosed() { EXPECT_EQ(doc.Transaction().GetDepth(), 0); }
};

// Two events are set up: one shared by two stems and one with a single stem. Deleting from the
// first must leave the event for the remaining voice, while deleting from the second must remove
// the event as well.
TEST_F(ScoreEditorDeleteTest, DeletingTheOnlyVoiceTakesTheEventAlong)
{
    CVerticalEventChunk* shared = NewEvent(4000);
    CStemChunk* upper = NewStem(shared);
    NewStem(shared, 4, kMiddle + 2);
    CStemChunk* alone = NewStem(NewEvent(20000));
    ASSERT_NE(alone, nullptr);
    ASSERT_EQ(EventCount(), 2);

    editor->DeleteNote(upper);
    EXPECT_EQ(LastStep(), "Delete note");
    EXPECT_EQ(EventCount(), 2);
    EXPECT_EQ(shared->CountVoices(false), 1);
    CVerticalEventChunk* aloneEvent = alone->GetOwnerEvent();
    ASSERT_NE(aloneEvent, nullptr);
    // Taken after the first delete, so the next check proves that removing the stem together with
    // its event counts as one step. That is also why a single undo brings the count from 1 back to
    // 2.
    const std::size_t before = Steps();
    editor->DeleteNote(alone);
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(EventCount(), 1);
    ExpectClosed();
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(EventCount(), 2);
}

TEST_F(ScoreEditorDeleteTest, TheLastHeadTakesItsStemAndTheOthersGoAlone)
{
    CVerticalEventChunk* event = NewEvent(4000);
    CStemChunk* stem = NewStem(event);
    editor->AddNotehead(stem, kMiddle + 3);
    ASSERT_EQ(stem->GetNoteCount(), 2);
    editor->DeleteNotehead(stem->GetNote(1));
    EXPECT_EQ(LastStep(), "Delete notehead");
    // The same stem object must still be voice 0: taking one of two heads edits the stem and does
    // not replace it.
    ASSERT_EQ(event->GetVoiceChunk(0), stem);
    EXPECT_EQ(stem->GetNoteCount(), 1);
    editor->DeleteNotehead(stem->GetNote(0));
    EXPECT_EQ(EventCount(), 0);
    ExpectClosed();
}

TEST_F(ScoreEditorDeleteTest, DotsComeOffOneOrTwoAtATime)
{
    struct Case {
        int change;
        int left;
    };
    for (const Case c : {Case{-1, 1}, Case{-2, 0}}) {
        // Each case gets an event of its own: one dot left gives position 14000, none left gives
        // 4000. The undotted stem further down goes to 28000, clear of both.
        CStemChunk* stem = NewStem(NewEvent(4000 + 10000 * (c.left)));
        editor->ChangeDots(stem, 2);
        ASSERT_EQ(stem->GetDots(), 2);
        // The change is relative: 2 dots with -1 leaves 1, and with -2 leaves 0.
        editor->ChangeDots(stem, c.change);
        EXPECT_EQ(stem->GetDots(), c.left) << c.change;
        EXPECT_EQ(LastStep(), "Change number of dots");
    }
    // Nothing to take: no step.
    CStemChunk* plain = NewStem(NewEvent(28000));
    const std::size_t steps = Steps();
    editor->ChangeDots(plain, -1);
    EXPECT_EQ(Steps(), steps);
    ExpectClosed();
}

TEST_F(ScoreEditorDeleteTest, ArticulationsLeaveTheirSlot)
{
    struct Case {
        int tool;
        std::size_t slot;
    };
    // Pairs each tool with the index of the byte it occupies in the stem's articulations.
    const Case cases[] = {
        {ClickTool::kStaccato, 0}, {ClickTool::kAccent, 1}, {ClickTool::kSoftAccent, 2}, {ClickTool::kTurn, 3},
        {ClickTool::kTenuto, 4},   {ClickTool::kMordent, 5}, {ClickTool::kInvertedMordent, 6}, {16445, 7},
        {ClickTool::kUpBow, 8},
    };
    for (const Case& c : cases) {
        // The loop variable must stay a reference, because its address minus the array start gives
        // the case index. Positions run from 1000 for index 0 to 25000 for index 8.
        CStemChunk* stem = NewStem(NewEvent(1000 + 3000 * static_cast<int>(&c - cases)));
        editor->SetArticulation(stem, c.tool, false);
        // Without this check the zero expected after the delete would also hold if the sign had
        // never been set.
        ASSERT_NE(stem->GetArticulations().bytes[c.slot], 0) << c.tool;
        editor->DeleteArticulation(stem, c.tool);
        EXPECT_EQ(stem->GetArticulations().bytes[c.slot], 0) << c.tool;
        EXPECT_EQ(LastStep(), "Delete articulation");
        // A second time there is nothing to delete.
        const std::size_t steps = Steps();
        editor->DeleteArticulation(stem, c.tool);
        EXPECT_EQ(Steps(), steps);
    }
    ExpectClosed();
}

TEST_F(ScoreEditorDeleteTest, TremoloFermataAndAccidentalComeOff)
{
    CStemChunk* first = NewStem(NewEvent(4000));
    const std::size_t steps = Steps();
    editor->DeleteTremolo(first);
    editor->DeleteFermata(first);
    EXPECT_EQ(Steps(), steps);

    // Added only after the no-step check above, because building a note goes through the undo
    // stack as well.
    NewStem(NewEvent(20000));
    editor->InsertTremolo(first, 1);
    ASSERT_NE(first->GetTremolo(), nullptr);
    editor->DeleteTremolo(first);
    EXPECT_EQ(first->GetTremolo(), nullptr);
    EXPECT_EQ(LastStep(), "Delete tremolo");

    editor->SetFermata(first, true);
    editor->DeleteFermata(first);
    EXPECT_EQ(first->GetFermata(), 0);
    EXPECT_EQ(LastStep(), "Delete fermata");

    editor->SetAccidental(first->GetNote(0), 0x80);
    // An accidental is taken off by setting it to 0, not by a delete call of its own.
    editor->SetAccidental(first->GetNote(0), 0);
    EXPECT_EQ(first->GetNote(0)->GetAccidental(), 0);
    ExpectClosed();
}

TEST_F(ScoreEditorDeleteTest, RemovingAnEndingClearsItsClosingBarline)
{
    CBarlineChunk* start = MeasureOf(1)->GetSystem()->GetBeginBarline();
    CBarlineChunk* end = MeasureOf(1)->GetSystem()->GetEndBarline();
    ASSERT_TRUE(start && end);
    // Number 1 on the column's begin barline and the closing mark on its end barline make an
    // ending one column long.
    doc.Transaction().Begin(44122);
    start->SetAltRepeatNumberWithUndo(doc.Transaction(), 1);
    end->SetAltRepeatEndWithUndo(doc.Transaction(), true);
    doc.Transaction().End();
    // The removal is given only the start barline, so the pair must be found from there before
    // clearing the far end means anything.
    ASSERT_EQ(start->FindEndingEnd(), end);
    editor->RemoveAltRepeat(start);
    EXPECT_EQ(LastStep(), "Remove alt repeat");
    EXPECT_EQ(start->GetEndingNumber(), 0);
    EXPECT_FALSE(end->IsEndingClosed());
    ExpectClosed();
}

TEST_F(ScoreEditorDeleteTest, MeasureSignsRecordNothingOnAPlainMeasure)
{
    QPoint point;
    ASSERT_TRUE(editor->CanvasPointOf(0, 1, 16000, 32772, point));
    editor->OnLButtonDown(point, 0);
    editor->EndLeftDrag();
    DrawAll();
    // The measure commands take an x from the hit point, not the canvas x, so the pressed point is
    // converted first.
    const std::int32_t x = editor->MakeHitPoint(point).x;
    editor->DeleteRepeatLastMeasure(x);
    editor->DeleteMultiMeasureRest(x);
    // Zero counts from the start of the test, so the press and release above must not have
    // recorded anything either.
    EXPECT_EQ(Steps(), 0u);
    editor->InsertMultiMeasureRest(x, 4);
    editor->InsertRepeatLastMeasure(x);
    // Both signs are on the measure at this point. Removing the rest must leave the repeat sign,
    // which the next delete then finds and records.
    editor->DeleteMultiMeasureRest(x);
    EXPECT_EQ(LastStep(), "Delete multi-measure rest symbol");
    EXPECT_EQ(MeasureOf(1)->GetSystem()->GetMeasureCount(), 0);
    editor->DeleteRepeatLastMeasure(x);
    EXPECT_EQ(LastStep(), "Delete 'Repeat last measure' symbol");
    EXPECT_FALSE(MeasureOf(1)->IsRepeatLast());
    ExpectClosed();
}

TEST_F(ScoreEditorDeleteTest, AnEndOfLineBarlineAsksAndCancelKeepsIt)
{
    CBarlineChunk* barline = MeasureOf(1)->GetSystem()->GetEndBarline();
    ASSERT_NE(barline, nullptr);
    CLayoutRect rect;
    rect.chunk = barline;
    // The layout rect is filled by hand instead of being hit on screen; this flag marks the
    // barline as standing at the end of a row.
    rect.flags = CBarlineChunk::kRectRowEnd;
    const int columns = Part(0).GetSystemCount();
    {
        platform::ScriptedUi ui;
        // The answer has to be queued before the command runs, since the question is asked inside
        // DeleteBarline.
        ui.QueueAnswer(platform::Answer::Cancel);
        platform::UiOverride use(ui);
        EXPECT_FALSE(editor->DeleteBarline(&rect));
        const auto requests = ui.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_NE(requests[0].message.text.find("Removing a barline at the end of a system"), std::string::npos);
    }
    EXPECT_EQ(Steps(), 0u);
    EXPECT_EQ(Part(0).GetSystemCount(), columns);
    {
        platform::ScriptedUi ui;
        ui.QueueAnswer(platform::Answer::Ok);
        platform::UiOverride use(ui);
        EXPECT_TRUE(editor->DeleteBarline(&rect));
    }
    EXPECT_EQ(LastStep(), "Delete barline");
    // Deleting the barline joins the columns on both sides of it, so the part has one fewer.
    EXPECT_EQ(Part(0).GetSystemCount(), columns - 1);
    ExpectClosed();
}

TEST_F(ScoreEditorDeleteTest, AnEndOfLineBarlineBeforeAColumnOfOnlyATimeSignatureHandsItOn)
{
    CSystemManager& grid = *Part(0).GetSystemManager();
    CSystem* last = grid.GetSystem(1);
    CSystem* next = grid.GetSystem(2);
    doc.Transaction().Begin(44068);
    CTimeSignatureChunk* time = CTimeSignatureChunk::InsertWithUndo(doc.Transaction(), last, doc.Transaction().NewObjectId());
    ASSERT_NE(time, nullptr);
    time->ChangeWithUndo(doc.Transaction(), 3, 4, false);
    doc.Transaction().End();
    // Set directly, outside the transaction, to a known value that can be recognised in the merged
    // column.
    next->SetWidth(3000);
    ASSERT_TRUE(last->TimeSignatureStartsHere());
    CLayoutRect rect;
    rect.chunk = last->GetEndBarline();
    rect.flags = CBarlineChunk::kRectRowEnd;
    platform::ScriptedUi ui;
    ui.QueueAnswer(platform::Answer::Ok);
    platform::UiOverride use(ui);
    ASSERT_TRUE(editor->DeleteBarline(&rect));
    // Fetched again by index, because the joined column need not be the object that stood there
    // before. It must carry the time signature from column 1 and the width of column 2, 3000, not
    // the sum of both widths.
    CSystem* merged = grid.GetSystem(1);
    ASSERT_NE(merged, nullptr);
    EXPECT_TRUE(merged->TimeSignatureStartsHere());
    EXPECT_EQ(merged->GetWidth(), 3000);
    ExpectClosed();
}

} // namespace
} // namespace editortest
