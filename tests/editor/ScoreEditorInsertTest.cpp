// Insertion by a press of the score editor: the dispatch from the selected tool and the point, the note, rest and
// symbol routines, one undo step per click, and undo and redo giving back the file's bytes.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/EnfStream.h"
#include "core/TypeTags.h"
#include "editor/ClickTools.h"
#include "notation/BarlineChunk.h"
#include "notation/LongTremoloChunkData.h"
#include "notation/NoteChunk.h"
#include "notation/NotePreview.h"
#include "notation/RestChunk.h"
#include "notation/SimpleMeasureChunk.h"
#include "notation/StemChunk.h"
#include "notation/TempoMarkChunk.h"
#include "notation/VerticalEventChunk.h"
#include "notation/VeBaseChunk.h"
#include "score/Measure.h"
#include "score/Staff.h"
#include "score/System.h"
#include "tests/editor/ScoreEditorTestSupport.h"
#include "undo/OperationStack.h"

namespace editortest {
namespace {

// Presses tools onto a laid-out score, or calls the insert routines directly, and then checks the
// objects in the measure, the name and number of undo steps and the saved bytes. The fixture
// installs fake dialogs, hooks and a note preview before a test and takes them out after it. Many
// tests start with a press without a tool, which makes the row current and records nothing,
// because the routines called later work on the current row. Every press ends with a release and a
// new draw, so the next point is found in the new layout.
constexpr int kQuarter = 16403;
// These are tool numbers for the palettes. The insert routines take duration codes instead, where
// 2 is the whole note, 3 the half, 4 the quarter and 5 the eighth.
constexpr int kEighth = 16404;

// Dialog answers the test gives; nothing is Cancel.
class FakeDialogs : public IScoreEditorDialogs {
public:
    // Counts the question even when the answer is Cancel, so a test can tell a cancelled dialog
    // from one that was not opened.
    std::optional<TTempoMarkValues> AskTempoMark() override
    {
        ++asked;
        return tempo;
    }
    // Also keeps the number the editor offered as the current one.
    std::optional<int> AskAltEndingNumber(int current) override
    {
        ++asked;
        shownEnding = current;
        return ending;
    }
    std::optional<TTempoMarkValues> tempo;
    std::optional<int> ending;
    // Stays at -1 until the ending dialog has been asked.
    int shownEnding = -1;
    int asked = 0;
};

// Records the hooks a press runs.
class RecordingHooks : public IScoreEditorHooks {
public:
    // Just notes which hook was called and returns false; the score is left as it is.
    bool Run(CScoreEditor&, const TEditorHookCall& call) override
    {
        calls.push_back(call.hook);
        return false;
    }
    std::vector<EEditorHook> calls;
};

// Collects the auditioned notes in place of sounding them, so that a test can count them and read
// the velocity.
class RecordingPreview : public INotePreview {
public:
    void PreviewNote(int pitch, int velocity, std::int32_t length) override
    {
        notes.push_back({pitch, velocity, length});
    }
    struct Note {
        int pitch, velocity;
        std::int32_t length;
    };
    std::vector<Note> notes;
};

// Tests derived from this one press at places given as staff, column, position in the measure and
// staff step, with staff and column counted from 0. The fakes are members, so they live as long as
// the test.
class ScoreEditorInsertTest : public ScoreEditorTest {
protected:
    void SetUp() override
    {
        ScoreEditorTest::SetUp();
        // The dialogs and hooks are set on the class and not on one editor, so they outlast the
        // editor of this test unless they are taken out.
        CScoreEditor::SetDialogs(&dialogs);
        CScoreEditor::SetHooks(&hooks);
        SetNotePreview(&preview);
        // A repaint places the staff rows on the canvas, as the view's first paint does before any press.
        DrawAll();
        // Taken after the draw, so that anything the layout changes in the saved data is already
        // part of the starting state.
        before = Bytes();
    }
    void TearDown() override
    {
        // The pointers lead to members of this fixture. Left in place, they would dangle once the
        // test object is destroyed, and the next test's editor would use them.
        CScoreEditor::SetDialogs(nullptr);
        CScoreEditor::SetHooks(nullptr);
        SetNotePreview(nullptr);
        ScoreEditorTest::TearDown();
    }
    // Saves the score and returns a copy of the buffer, as the writer that owns it ends with this
    // function. Two equal results mean that the file would be the same.
    std::vector<std::uint8_t> Bytes()
    {
        CEnfWriter writer;
        Score().SaveEnf(writer, false);
        return std::vector<std::uint8_t>(writer.GetBuffer(), writer.GetBuffer() + writer.GetLength());
    }
    CMeasure* MeasureOf(int staff, int column) { return Part(0).GetSystemManager()->GetStaff(staff)->GetMeasure(column); }
    // Collects the vertical events of a measure and skips its other chunks, such as dynamics and
    // tempo marks. The pointers belong to the measure, so the list has to be fetched again after
    // an edit or an undo.
    std::vector<CVerticalEventChunk*> Events(int staff = 0, int column = 1)
    {
        std::vector<CVerticalEventChunk*> events;
        for (CMeasureChunk* chunk : MeasureOf(staff, column)->GetChunks())
            if (auto* event = dynamic_cast<CVerticalEventChunk*>(chunk))
                events.push_back(event);
        return events;
    }
    QPoint PointOf(int staff, int column, std::int32_t position, std::int32_t step)
    {
        QPoint point;
        // A place that cannot be found on the canvas is recorded as a failure, but the test goes
        // on with whatever the point then holds.
        EXPECT_TRUE(editor->CanvasPointOf(staff, column, position, step, point));
        return point;
    }
    // A press at a place of part 1, then the release.
    void Press(int staff, int column, std::int32_t position, std::int32_t step, bool left = true, unsigned flags = 0)
    {
        const QPoint point = PointOf(staff, column, position, step);
        if (left)
            editor->OnLButtonDown(point, flags);
        else
            editor->OnRButtonDown(point, flags);
        // The left release is used for both buttons. It closes the levels the press opened, and
        // the depth is then checked so that a transaction left open is noticed at the press that
        // caused it.
        editor->EndLeftDrag();
        EXPECT_EQ(doc.Transaction().GetDepth(), 0);
        // The view repaints after every press, which places the rows of the new layout.
        DrawAll();
    }
    std::size_t Steps() { return doc.Stack().GetUndoCount(); }
    // The list starts with the newest step, so its front is the last one made. An empty string
    // means that there is nothing to undo.
    std::string LastStep()
    {
        const std::vector<std::string> names = doc.Stack().FillListBox(COperationStack::kUndoCommand);
        return names.empty() ? std::string() : names.front();
    }
    // A stem with one note in a new event of measure (0, 1), made by the routine.
    CVerticalEventChunk* NewEvent(std::int32_t position)
    {
        // The event is made in a transaction of its own, before the stem goes in. Tests that count
        // steps therefore read Steps() after calling these helpers, not before.
        doc.Transaction().Begin(44010);
        CVerticalEventChunk* event = CreateVerticalEventWithUndo(doc.Transaction(), MeasureOf(0, 1), position);
        doc.Transaction().End();
        return event;
    }
    // The stem needs an event to stand in, so one is made at the position first. Tests that want
    // several stems give different positions, as the default would put them in one place.
    CStemChunk* NewStem(int code, std::int32_t word = kStaffPartOwn | kMiddleLine, std::int32_t position = 8000)
    {
        CVerticalEventChunk* event = NewEvent(position);
        return InsertStemWithEditor(*editor, event, code, word);
    }
    // Checks that undo gives back the bytes before the edits and redo the ones after them.
    void CheckUndoRedoBytes(std::size_t steps)
    {
        // The argument must be the number of steps made since the bytes in before were taken, or
        // undo stops at another state. On success the score is left in its redone state, with the
        // edits in place.
        const std::vector<std::uint8_t> after = Bytes();
        for (std::size_t n = 0; n < steps; ++n)
            ASSERT_TRUE(doc.Stack().Undo());
        // Comparing to a bool keeps a failure from printing the two byte lists.
        EXPECT_TRUE(Bytes() == before) << "undo";
        for (std::size_t n = 0; n < steps; ++n)
            ASSERT_TRUE(doc.Stack().Redo());
        EXPECT_TRUE(Bytes() == after) << "redo";
    }

    FakeDialogs dialogs;
    RecordingHooks hooks;
    RecordingPreview preview;
    std::vector<std::uint8_t> before;
};

TEST_F(ScoreEditorInsertTest, DottedQuarterAtTheMiddleLineIsOneStepWithANewEvent)
{
    palettes.ChooseTool(kQuarter);
    // The dot is selected in addition to the quarter, so both must be in force for the press.
    palettes.SelectTool(ClickTool::kDot);
    ASSERT_TRUE(palettes.IsToolActive(ClickTool::kDot));
    Press(0, 1, 16000, kMiddleLine);

    ASSERT_EQ(Steps(), 1u);
    EXPECT_EQ(LastStep(), "Insert note");
    const auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    // The exact position depends on the layout, so the test asks just for a place after the start
    // of the measure.
    EXPECT_GE(events[0]->GetPosition(), 1);
    auto* stem = dynamic_cast<CStemChunk*>(events[0]->GetVoiceChunk(0));
    ASSERT_NE(stem, nullptr);
    EXPECT_EQ(stem->GetDurationCode(), 4);
    EXPECT_EQ(stem->GetDots(), 1);
    ASSERT_EQ(stem->GetNoteCount(), 1);
    EXPECT_EQ(stem->GetNote(0)->GetPosition(), 0x88004);
    // The head is auditioned once, at velocity 85.
    ASSERT_EQ(preview.notes.size(), 1u);
    EXPECT_EQ(preview.notes[0].velocity, 85);
    // One undo has to remove both the note and the event that was made for it.
    CheckUndoRedoBytes(1);
}

TEST_F(ScoreEditorInsertTest, DeleteModeWithoutAToolTakesTheClickedNoteAndUndoBringsItBack)
{
    palettes.ChooseTool(kQuarter);
    Press(0, 1, 16000, kMiddleLine);
    ASSERT_EQ(Events().size(), 1u);
    const std::vector<std::uint8_t> inserted = Bytes();
    // On the head: a little right of the event's place.
    const std::int32_t head = Events()[0]->GetPosition() + 200;
    palettes.SetExclusiveMode(EditMode::kDeleteByGroup);
    // With a tool still selected the press would not test the plain deletion. The mode decides
    // what the press does once no tool is left.
    palettes.DeselectTools(true);
    Press(0, 1, head, kMiddleLine);
    EXPECT_EQ(Steps(), 2u);
    // Three results count as deleted: the event is gone, it has no voices, or its stem has no
    // notes. The order matters, since each test guards the access made by the next one.
    EXPECT_TRUE(Events().empty() || Events()[0]->CountVoices(false) == 0 ||
                dynamic_cast<CStemChunk*>(Events()[0]->GetVoiceChunk(0))->GetNoteCount() == 0);
    ASSERT_TRUE(doc.Stack().Undo());
    // Compared with the bytes after the insertion, because just the deletion has been undone.
    EXPECT_TRUE(Bytes() == inserted);
}

TEST_F(ScoreEditorInsertTest, NotesOnlyWithinElevenStepsOfTheStaff)
{
    // Above the upper staff of a line, where no other staff is nearer.
    struct Case {
        int staff;
        std::int32_t step;
        bool inserts;
    };
    // With the bottom line at 32768 and the top line at 32776, step 32787 is eleven above the top
    // line and step 32788 is twelve.
    const Case cases[] = {{0, 32787, true}, {0, 32788, false}};
    palettes.ChooseTool(kQuarter);
    std::size_t expected = 0;
    std::int32_t position = 4000;
    for (const Case& c : cases) {
        Press(c.staff, 1, position, c.step);
        // Moves on in the measure so that the second press does not meet the note left by the
        // first.
        position += 6000;
        expected += c.inserts ? 1 : 0;
        EXPECT_EQ(Steps(), expected) << c.step;
    }
}

TEST_F(ScoreEditorInsertTest, AFifthVoiceIsIgnored)
{
    CVerticalEventChunk* event = NewEvent(8000);
    // The steps differ, so the four notes are separate heads; each becomes a voice of its own in
    // the event.
    for (int n = 0; n < 4; ++n)
        editor->InsertNoteInEvent(event, 4, kStaffPartOwn | (kMiddleLine + n), 0, false, false);
    EXPECT_EQ(event->CountVoices(false), 4);
    // The refused note must leave no trace: no step, no voice and no open transaction.
    const std::size_t steps = Steps();
    editor->InsertNoteInEvent(event, 4, kStaffPartOwn | kMiddleLine, 0, false, false);
    EXPECT_EQ(Steps(), steps);
    EXPECT_EQ(event->CountVoices(false), 4);
    EXPECT_EQ(doc.Transaction().GetDepth(), 0);
}

TEST_F(ScoreEditorInsertTest, AGraceNoteStandsHalfAsFarLeftAndIsMarkedGrace)
{
    editor->ValidateIfStale();
    Press(0, 1, 16000, kMiddleLine); // makes the row current (no tool: nothing inserted)
    const QPoint at = PointOf(0, 1, 16000, kMiddleLine);
    const std::int32_t x = editor->MakeHitPoint(at).x;
    editor->InsertNoteAt(x, 4, kStaffPartOwn | kMiddleLine, 0, false, false, false);
    // The two calls differ in one flag, the one for grace notes, so the distance between the
    // events comes from that flag alone.
    editor->InsertNoteAt(x, 4, kStaffPartOwn | kMiddleLine, 0, false, true, false);
    const auto events = Events();
    ASSERT_EQ(events.size(), 2u);
    // The order of the two events in the measure is not assumed; they are told apart by the grace
    // flag.
    const CVerticalEventChunk* plain = events[0]->IsGrace() ? events[1] : events[0];
    const CVerticalEventChunk* grace = events[0]->IsGrace() ? events[0] : events[1];
    EXPECT_TRUE(grace->IsGrace());
    EXPECT_FALSE(plain->IsGrace());
    // 9/16 against 9/8 of a line spacing left of the point.
    const std::int32_t spacing = editor->GetCurrentStaff()->GetLineSpacing();
    // The grace note lies further right by the difference of both shifts, turned into measure
    // positions, where 32768 is the usable width. With a spacing of 256 and a width of 4608 this
    // is 288 - 144 = 144, and 144 * 32768 / 4608 = 1024. The tolerance of 2 takes up the rounding.
    const std::int32_t shift = (spacing * 9 / 8 - spacing * 9 / 16) * 32768 / MeasureOf(0, 1)->GetUsableWidth();
    EXPECT_NEAR(grace->GetPosition() - plain->GetPosition(), shift, 2);
}

TEST_F(ScoreEditorInsertTest, TheToolOnAStemChangesAddsOrFlips)
{
    Press(0, 1, 16000, kMiddleLine);
    CStemChunk* stem = NewStem(4);
    ASSERT_NE(stem, nullptr);
    const std::size_t steps = Steps();

    // The step is that of the note already there, so the note is changed and no head is added. The
    // 1 is the number of dots.
    editor->AddNoteToStem(stem, 4, kStaffPartOwn | kMiddleLine, 1, false, false);
    EXPECT_EQ(LastStep(), "Change note");
    EXPECT_EQ(stem->GetNoteCount(), 1);
    EXPECT_EQ(stem->GetDots(), 1);

    preview.notes.clear();
    // Two steps higher there is no head yet, so this call adds one and sounds it. The preview list
    // was emptied just before, which makes the count of 1 belong to this head.
    editor->AddNoteToStem(stem, 4, kStaffPartOwn | (kMiddleLine + 2), 1, false, false);
    EXPECT_EQ(LastStep(), "Add notehead");
    EXPECT_EQ(stem->GetNoteCount(), 2);
    EXPECT_EQ(preview.notes.size(), 1u);

    const bool down = stem->IsStemDown();
    // The flip flag takes precedence over the duration and the step, although both would fit the
    // note on the middle line.
    editor->AddNoteToStem(stem, 4, kStaffPartOwn | kMiddleLine, 0, true, false);
    EXPECT_EQ(LastStep(), "Flip selected stems");
    EXPECT_NE(stem->IsStemDown(), down);
    EXPECT_EQ(Steps(), steps + 3);
    EXPECT_EQ(doc.Transaction().GetDepth(), 0);
}

TEST_F(ScoreEditorInsertTest, AWholeNoteMadeAHalfGetsAStemDownAboveTheMiddle)
{
    Press(0, 1, 16000, kMiddleLine);
    for (const bool above : {false, true}) {
        const std::int32_t word = kStaffPartOwn | (above ? kMiddleLine + 3 : kMiddleLine - 3);
        // The two stems stand far apart at 6000 and 20000, so that the second round does not meet
        // the stem of the first.
        CStemChunk* stem = NewStem(2, word, above ? 20000 : 6000);
        ASSERT_NE(stem, nullptr);
        editor->AddNoteToStem(stem, 3, word, 0, false, false);
        EXPECT_EQ(stem->GetDurationCode(), 3);
        // The sign of the stored length is the direction: positive is up, for the note three steps
        // below the middle, and negative is down, for the one three steps above.
        EXPECT_EQ(stem->GetStoredLength(), above ? -1792 : 1792) << above;
    }
}

TEST_F(ScoreEditorInsertTest, BeamEndToolsJoinTheNextAndSwitchAndAQuarterSplitsTheBeam)
{
    Press(0, 1, 16000, kMiddleLine);
    palettes.ChooseTool(kEighth);
    palettes.SelectTool(ClickTool::kLeftBeam);
    ASSERT_TRUE(palettes.IsToolActive(ClickTool::kLeftBeam));
    // Inserting with the left end tool starts a beam and switches the palette to the right end.
    // The next stem joins that beam and switches it back, ready for another pair.
    CStemChunk* first = NewStem(5, kStaffPartOwn | kMiddleLine, 4000);
    EXPECT_TRUE(palettes.IsToolActive(ClickTool::kRightBeam));
    EXPECT_FALSE(palettes.IsToolSelected(ClickTool::kLeftBeam));
    CStemChunk* second = NewStem(5, kStaffPartOwn | kMiddleLine, 12000);
    EXPECT_TRUE(palettes.IsToolActive(ClickTool::kLeftBeam));
    ASSERT_TRUE(first->IsBeamed());
    ASSERT_TRUE(second->IsBeamed());
    // Both stems must hold the same beam object, not two of the same shape.
    EXPECT_EQ(first->GetBeam(), second->GetBeam());

    palettes.SelectTool(ClickTool::kLeftBeam); // off again
    // A quarter cannot stay in a beam, and a beam of two has no second member left to hold, so
    // both stems lose it.
    editor->AddNoteToStem(first, 4, kStaffPartOwn | kMiddleLine, 0, false, false);
    EXPECT_EQ(first->GetDurationCode(), 4);
    EXPECT_FALSE(first->IsBeamed());
    EXPECT_FALSE(second->IsBeamed());
    EXPECT_EQ(doc.Transaction().GetDepth(), 0);
}

TEST_F(ScoreEditorInsertTest, ARestAloneKeepsItsHeightASecondVoiceTakesTheStep)
{
    Press(0, 1, 16000, kMiddleLine);
    CVerticalEventChunk* event = NewEvent(8000);
    // Being the only voice, the rest keeps its default height although a step six above the middle
    // is given.
    editor->InsertRestInEvent(event, 4, kStaffPartOwn | (kMiddleLine + 6), 0, false);
    auto* first = dynamic_cast<CRestChunk*>(event->GetVoiceChunk(0));
    ASSERT_NE(first, nullptr);
    // Read from a fresh rest, so the test still holds if the default is changed.
    const std::int32_t defaultHeight = CRestChunk(1).GetVerticalPosition();
    EXPECT_EQ(first->GetVerticalPosition(), defaultHeight);
    editor->InsertRestInEvent(event, 4, kStaffPartOwn | (kMiddleLine - 4), 0, false);
    auto* second = dynamic_cast<CRestChunk*>(event->GetVoiceChunk(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetVerticalPosition(), kStaffPartOwn | (kMiddleLine - 4));
    EXPECT_EQ(LastStep(), "Insert rest");
}

TEST_F(ScoreEditorInsertTest, SimpleSymbolsByTool)
{
    struct Case {
        int tool;
        // Four letters and the closing zero that the string literal brings along.
        char tag[5];
        std::int32_t value;
        const char* step;
    };
    // The kinds follow the tool numbers only in part. Tools 16508, 16510 and 16513 give 3, 5 and
    // 8, which is the number less 16505, but 16554 gives 13 and 16558 gives 15, and the pedal pair
    // runs backwards with 1 for 16532 and 0 for 16533.
    const Case cases[] = {
        {16554, "dyns", 13, "Insert 'pppp' dynamics"}, {16508, "dyns", 3, "Insert 'ppp' dynamics"},
        {16510, "dyns", 5, "Insert 'p' dynamics"},     {16558, "dyns", 15, "Insert 'fp' dynamics"},
        {16513, "dyns", 8, "Insert 'f' dynamics"},     {16555, "dyns", 14, "Insert 'ffff' dynamics"},
        {16518, "temp", 1, "Insert 'Lento' tempo"},     {16525, "temp", 8, "Insert 'Prestissimo' tempo"},
        {16562, "temp", 9, "Insert 'a tempo' tempo"},   {16532, "pedl", 1, "Insert pedal down 'Ped' mark"},
        {16533, "pedl", 0, "Insert pedal down '*' mark"}, {16536, "fing", 0, "Insert rehearsal number"},
        {16545, "fing", 9, "Insert rehearsal number"},  {16551, "brth", 0, "Insert breath mark"},
    };
    Press(0, 1, 16000, kMiddleLine);
    const std::int32_t x = editor->MakeHitPoint(PointOf(0, 1, 16000, kMiddleLine)).x;
    for (const Case& c : cases) {
        const std::size_t steps = Steps();
        // The height word counts 256 to a staff step, so step 0x88004 becomes 0x8800400. The null
        // pointer means that no symbol was under the press.
        editor->InsertSimpleSymbol(c.tool, x, 0x8800400, false, nullptr);
        ASSERT_EQ(Steps(), steps + 1) << c.tool;
        EXPECT_EQ(LastStep(), c.step) << c.tool;
        // The symbols of earlier cases are still in the measure. As no pair of tag and kind occurs
        // twice in the table, a match can only be the symbol just inserted.
        bool found = false;
        for (CMeasureChunk* chunk : MeasureOf(0, 1)->GetChunks())
            if (auto* simple = dynamic_cast<CSimpleMeasureChunk*>(chunk);
                simple && chunk->GetTag() == MakeTag(c.tag) && simple->GetKind() == c.value)
                found = true;
        EXPECT_TRUE(found) << c.tool;
    }
    EXPECT_EQ(doc.Transaction().GetDepth(), 0);
}

TEST_F(ScoreEditorInsertTest, ForteOnPianoReplacesItInPlaceInOneStep)
{
    Press(0, 1, 16000, kMiddleLine);
    const std::int32_t x = editor->MakeHitPoint(PointOf(0, 1, 16000, kMiddleLine)).x;
    editor->InsertSimpleSymbol(16510, x, 0x8800700, false, nullptr);
    auto* piano = dynamic_cast<CSimpleMeasureChunk*>(MeasureOf(0, 1)->FindFirstChunkOfType(MakeTag("dyns")));
    ASSERT_NE(piano, nullptr);
    // Position and height are kept as values, because the replacement may end the life of the
    // piano mark.
    const std::int32_t position = piano->GetPosition();
    const std::uint32_t word = piano->GetWord();
    // A rectangle that points to the mark stands for what the press hit, and tells the routine to
    // replace and not to add.
    CLayoutRect rect;
    rect.chunk = piano;
    const std::size_t steps = Steps();
    // The x and the height differ from those of the mark on purpose: both must be ignored in
    // favour of the old place.
    editor->InsertSimpleSymbol(16513, x + 3000, 0x8800100, false, &rect);
    EXPECT_EQ(Steps(), steps + 1);
    EXPECT_EQ(LastStep(), "Insert 'f' dynamics");
    std::vector<CSimpleMeasureChunk*> dynamics;
    for (CMeasureChunk* chunk : MeasureOf(0, 1)->GetChunks())
        if (chunk->GetTag() == MakeTag("dyns"))
            dynamics.push_back(dynamic_cast<CSimpleMeasureChunk*>(chunk));
    ASSERT_EQ(dynamics.size(), 1u);
    EXPECT_EQ(dynamics[0]->GetKind(), 8);
    EXPECT_EQ(dynamics[0]->GetPosition(), position);
    EXPECT_EQ(dynamics[0]->GetWord(), word);
}

TEST_F(ScoreEditorInsertTest, HiddenSymbolsModeCreatesHiddenObjects)
{
    // The option starts off, so one toggle turns it on.
    palettes.ToggleOption(EditMode::kHiddenSymbols);
    palettes.ChooseTool(16513);
    Press(0, 1, 16000, kMiddleLine);
    auto* forte = MeasureOf(0, 1)->FindFirstChunkOfType(MakeTag("dyns"));
    ASSERT_NE(forte, nullptr);
    EXPECT_TRUE(forte->IsHidden());
}

TEST_F(ScoreEditorInsertTest, TempoMarkTakesTheDialogsValuesAndCancelRecordsNothing)
{
    Press(0, 1, 16000, kMiddleLine);
    const std::int32_t x = editor->MakeHitPoint(PointOf(0, 1, 16000, kMiddleLine)).x;
    // No answer is set yet, which the fake reports as Cancel. The dialog must have been asked once
    // and no step recorded.
    editor->InsertTempoMark(x, false);
    EXPECT_EQ(Steps(), 0u);
    EXPECT_EQ(dialogs.asked, 1);

    // The values are the beat, the dots and the rate, and they must come back from the mark in
    // that order.
    dialogs.tempo = TTempoMarkValues{3, 1, 72};
    editor->InsertTempoMark(x, false);
    ASSERT_EQ(Steps(), 1u);
    EXPECT_EQ(LastStep(), "Insert tempo mark");
    auto* mark = dynamic_cast<CTempoMarkChunk*>(MeasureOf(0, 1)->FindFirstChunkOfType(MakeTag("temk")));
    ASSERT_NE(mark, nullptr);
    int beat = 0, dots = 0, rate = 0;
    mark->GetTempo(beat, dots, rate);
    EXPECT_EQ(beat, 3);
    EXPECT_EQ(dots, 1);
    EXPECT_EQ(rate, 72);
    EXPECT_TRUE(mark->IsVisible());
    EXPECT_EQ(doc.Transaction().GetDepth(), 0);

    // A mark the user chose not to show keeps its tempo but draws nothing.
    dialogs.tempo->visible = false;
    editor->InsertTempoMark(x, false);
    ASSERT_EQ(Steps(), 2u);
    // The second mark does not replace the first, so the measure ends with one of each kind.
    int shown = 0, silent = 0;
    for (const CMeasureChunk* chunk : MeasureOf(0, 1)->GetChunks())
        if (auto* tempo = dynamic_cast<const CTempoMarkChunk*>(chunk))
            ++(tempo->IsVisible() ? shown : silent);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(silent, 1);
}

// Over a note high above the staff a new tempo mark stands three steps clear of it, in the insert's one step;
// over low notes it keeps its usual place.
TEST_F(ScoreEditorInsertTest, TempoMarkStandsClearAboveHighNotes)
{
    dialogs.tempo = TTempoMarkValues{4, 0, 100};
    palettes.ChooseTool(PaletteTool::kNote1_4);
    // The low note comes first; the end of the loop removes mark and note, so the high one meets
    // an empty measure.
    for (const bool high : {false, true}) {
        SCOPED_TRACE(high ? "high note" : "low note");
        Press(0, 1, 8000, high ? kMiddleLine + 10 : kMiddleLine - 3);
        const std::vector<CVerticalEventChunk*> events = Events();
        ASSERT_FALSE(events.empty());
        const auto* stem = dynamic_cast<const CStemChunk*>(events.back()->GetVoiceChunk(0));
        ASSERT_NE(stem, nullptr);
        // Taken again after the note is in, so that the check at the end covers the mark's single
        // step.
        before = Bytes();
        const std::size_t steps = Steps();
        editor->InsertTempoMark(editor->MakeHitPoint(PointOf(0, 1, 16000, kMiddleLine)).x, false);
        ASSERT_EQ(Steps(), steps + 1);
        auto* mark = dynamic_cast<CTempoMarkChunk*>(MeasureOf(0, 1)->FindFirstChunkOfType(MakeTag("temk")));
        ASSERT_NE(mark, nullptr);
        // The mask keeps the part of the word that holds the height, where a step is 256, so three
        // steps are 3 * 256 = 768.
        const std::int64_t step = mark->GetWord() & 0xFFFFFF;
        if (high)
            EXPECT_GE(step, (stem->GetTopWord(false) & 0xFFFFFF) + 3 * 256);
        else
            EXPECT_EQ(mark->GetWord(), CTempoMarkChunk::kDefaultWord);
        CheckUndoRedoBytes(1);
        // The check above leaves the mark redone, so it takes one undo for the mark and one for
        // the note to return to the start.
        ASSERT_TRUE(doc.Stack().Undo());
        doc.Stack().Undo();  // the note too
    }
}

TEST_F(ScoreEditorInsertTest, MultiMeasureRestTakesTheCustomCount)
{
    palettes.ChooseTool(ClickTool::kMultiMeasureRest);
    Press(0, 1, 16000, kMiddleLine);
    // The count comes from the palettes' custom values, so the test does not fix a number of its
    // own.
    EXPECT_EQ(MeasureOf(0, 1)->GetSystem()->GetMeasureCount(), palettes.CustomValues().measureCount);
    EXPECT_EQ(LastStep(), "Insert multi-measure rest symbol");
    CheckUndoRedoBytes(1);
}

TEST_F(ScoreEditorInsertTest, RepeatLastMeasureNeverInTheFirstColumn)
{
    palettes.ChooseTool(ClickTool::kRepeatLastMeasure);
    // The first column has no measure before it that could be repeated, so the press must leave
    // the measure and the undo list alone.
    Press(0, 0, 16000, kMiddleLine);
    EXPECT_EQ(Steps(), 0u);
    EXPECT_FALSE(MeasureOf(0, 0)->IsRepeatLast());
    Press(0, 1, 16000, kMiddleLine);
    EXPECT_EQ(Steps(), 1u);
    EXPECT_TRUE(MeasureOf(0, 1)->IsRepeatLast());
}

TEST_F(ScoreEditorInsertTest, ArticulationsByTool)
{
    struct Case {
        int tool;
        std::size_t slot;
        int value; // placed above
    };
    // The slot is the byte of the stem's articulations that the tool writes. The two bow marks
    // share slot 8 and the two sforzato tools share slot 9, so there the value tells them apart.
    const Case cases[] = {
        {ClickTool::kStaccato, 0, -1}, {ClickTool::kAccent, 1, -1},         {ClickTool::kSoftAccent, 2, -1},
        {ClickTool::kTurn, 3, -1},     {ClickTool::kTenuto, 4, -1},         {ClickTool::kMordent, 5, -1},
        {ClickTool::kInvertedMordent, 6, -1}, {16444, 7, 2},                {ClickTool::kDownBow, 8, -1},
        {ClickTool::kUpBow, 8, -2},    {ClickTool::kSforzato, 9, 1},        {ClickTool::kSforzando, 9, 2},
    };
    Press(0, 1, 16000, kMiddleLine);
    for (const Case& c : cases) {
        // The pointer difference is the index of the case. The stems are therefore 2000 apart,
        // from 1000 for the first to 23000 for the twelfth, and each case has a stem without
        // earlier articulations.
        CStemChunk* stem = NewStem(4, kStaffPartOwn | kMiddleLine, 1000 + 2000 * static_cast<int>(&c - cases));
        editor->SetArticulation(stem, c.tool, false);
        EXPECT_EQ(stem->GetArticulations().bytes[c.slot], c.value) << c.tool;
        EXPECT_EQ(LastStep(), "Change articulation");
    }
}

TEST_F(ScoreEditorInsertTest, AccidentalsFermatasAndJumps)
{
    Press(0, 1, 16000, kMiddleLine);
    CStemChunk* stem = NewStem(4);
    CNoteChunk* note = stem->GetNote(0);
    // Two flags are passed together and must be stored together, as 0x24.
    editor->SetAccidental(note, 0x20 | 0x04);
    EXPECT_EQ(note->GetAccidental(), 0x24);
    EXPECT_EQ(LastStep(), "Insert accidental");

    editor->SetFermata(stem, true);
    EXPECT_EQ(stem->GetFermata(), -1);
    // The second call takes the place of the first. The sign gives the side, with -1 for true and
    // 1 for false.
    editor->SetFermata(stem, false);
    EXPECT_EQ(stem->GetFermata(), 1);
    EXPECT_EQ(LastStep(), "Insert fermata");

    CBarlineChunk* barline = MeasureOf(0, 1)->GetSystem()->GetEndBarline();
    ASSERT_NE(barline, nullptr);
    editor->InsertJumpSymbol(barline, ClickTool::kDaCapo, false);
    // The last argument makes the jump hidden. Both jumps stay on the barline, as kinds 11 and 12,
    // and no other kind may appear.
    editor->InsertJumpSymbol(barline, ClickTool::kDalSegno, true);
    EXPECT_TRUE(barline->HasJumpKind(11));
    EXPECT_TRUE(barline->HasJumpKind(12));
    EXPECT_FALSE(barline->HasJumpKind(10));
    EXPECT_TRUE(barline->FindJumpOfKind(12)->IsHidden());
    EXPECT_EQ(LastStep(), "Insert jump symbol");
}

TEST_F(ScoreEditorInsertTest, TremoloNeedsAFollowingStem)
{
    Press(0, 1, 16000, kMiddleLine);
    CStemChunk* first = NewStem(4, kStaffPartOwn | kMiddleLine, 4000);
    const std::size_t steps = Steps();
    // There is no later stem to reach yet, so nothing may be recorded.
    editor->InsertTremolo(first, 2);
    EXPECT_EQ(Steps(), steps);
    CStemChunk* second = NewStem(4, kStaffPartOwn | kMiddleLine, 20000);
    editor->InsertTremolo(first, 2);
    ASSERT_NE(first->GetTremolo(), nullptr);
    // One tremolo object is shared by both stems, so a change to it shows on either of them.
    EXPECT_EQ(first->GetTremolo(), second->GetTremolo());
    EXPECT_EQ(first->GetTremolo()->GetProperty(2), 2);
    EXPECT_EQ(LastStep(), "Insert tremolo");
}

TEST_F(ScoreEditorInsertTest, AlternativeEndingAsksItsNumberAndCancelRecordsNothing)
{
    CBarlineChunk* barline = MeasureOf(0, 1)->GetSystem()->GetEndBarline();
    ASSERT_NE(barline, nullptr);
    // No ending is set, so the dialog answers Cancel; the routine says false and leaves the undo
    // list empty.
    EXPECT_FALSE(editor->InsertAltRepeatStart(barline));
    EXPECT_EQ(Steps(), 0u);
    dialogs.ending = 2;
    EXPECT_TRUE(editor->InsertAltRepeatStart(barline));
    EXPECT_EQ(barline->GetEndingNumber() != 0, true);
    EXPECT_EQ(LastStep(), "Insert alt repeat");
}

TEST_F(ScoreEditorInsertTest, VelocityEditingInZoomOrHandModeStartsNoDrag)
{
    editor->SetVelocityControllerEditing(true);
    for (const std::uint32_t mode : {EditMode::kZoom, EditMode::kHand, EditMode::kInsert}) {
        // Emptied for each mode, so that a hook recorded in an earlier round cannot count for this
        // one.
        hooks.calls.clear();
        palettes.SetExclusiveMode(mode);
        Press(0, 1, 16000, kMiddleLine);
        // The empty list is tested first, because reading the front of an empty vector is
        // undefined.
        const bool velocity = !hooks.calls.empty() && hooks.calls.front() == EEditorHook::kVelocityDrag;
        EXPECT_EQ(velocity, mode == EditMode::kInsert) << mode;
    }
}

TEST_F(ScoreEditorInsertTest, WithoutHooksOrDialogsTheirToolsDoNothing)
{
    // Takes out what SetUp installed. Tools that depend on a hook or a dialog must then do nothing
    // on a press, and the tear-down may set the same null pointers again.
    CScoreEditor::SetHooks(nullptr);
    CScoreEditor::SetDialogs(nullptr);
    for (const int tool : {ClickTool::kMetronomeMark, ClickTool::kFirstClef, ClickTool::kText, 16474}) {
        palettes.ChooseTool(tool);
        Press(0, 1, 16000, kMiddleLine);
    }
    EXPECT_EQ(Steps(), 0u);
}

} // namespace
} // namespace editortest
