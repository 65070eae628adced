// Spanning marks drawn over a band of notes in insert mode: slurs, hairpins, crescendo and tempo lines, octave
// lines, trills, tuplets, arpeggios and pedal lines, each made at the release of the band in its own named step,
// placed above or below the notes by the band's direction, and taken back by one undo.

#include <string>
#include <vector>

#include "editor/ScoreEditorModeHooks.h"
#include "midi/Midi.h"
#include "midi/MidiNoteGroup.h"
#include "notation/ArpeggioChunk.h"
#include "notation/LongChunkData.h"
#include "notation/LongChunkEnd.h"
#include "notation/LongPedalChunkData.h"
#include "notation/LongPedalStepChunk.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/StemChunk.h"
#include "notation/TupletChunkData.h"
#include "notation/VerticalEventChunk.h"
#include "notation/VeBaseChunk.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/Staff.h"
#include "score/SystemManager.h"
#include "tests/editor/ScoreEditorTestSupport.h"
#include "undo/OperationStack.h"

namespace editortest {
namespace {

constexpr std::int32_t kAboveStaff = 32788;
constexpr std::int32_t kBelowStaff = 32762;
// The places of the four quarters of measure (staff 0, column 1).
constexpr std::int32_t kPlaces[] = { 4000, 10000, 16000, 22000 };

class ScoreEditorSpanningMarksTest : public ScoreEditorTest {
protected:
    void SetUp() override
    {
        ScoreEditorTest::SetUp();
        CScoreEditor::SetHooks(&hooks);
        view.client = QRect(0, 0, 40000, 40000);
    }
    void TearDown() override
    {
        CScoreEditor::SetHooks(nullptr);
        ScoreEditorTest::TearDown();
    }

    CMeasure* MeasureOf(int staff, int column)
    {
        return Part(0).GetSystemManager()->GetStaff(staff)->GetMeasure(column);
    }
    CStaff* StaffOf(int staff) { return Part(0).GetSystemManager()->GetStaff(staff); }
    std::uint32_t NewId() { return Score().GetIdCounter().fetch_add(1) + 1; }
    // A stem of the duration with heads at the staff steps, in a new event at the place, in voice slot `slot`.
    CStemChunk* AddStem(
        int staff, int column, std::int32_t position, int code, std::vector<std::int32_t> steps, int slot = 0)
    {
        CMeasure* measure = MeasureOf(staff, column);
        auto* event = new CVerticalEventChunk(NewId());
        event->SetPosition(position);
        measure->AddChunk(event);
        auto* stem = new CStemChunk(NewId(), code, 0);
        event->AddVoiceChunk(stem, slot);
        for (std::int32_t step : steps)
            stem->AddNote(NewId(), kStaffPartOwn | step);
        measure->UpdateVerticalEvents();
        return stem;
    }
    // Four quarters on one line of the measure of (staff, column).
    std::vector<CStemChunk*> AddQuarters(int staff = 0, int column = 1, std::int32_t step = kMiddleLine)
    {
        std::vector<CStemChunk*> made;
        for (std::int32_t place : kPlaces)
            made.push_back(AddStem(staff, column, place, kQuarterCode, { step }));
        return made;
    }
    void Settle()
    {
        Score().Repaginate();
        editor->SyncWithScore();
        DrawAll();
    }
    QPoint PointOf(int staff, int column, std::int32_t position, std::int32_t step)
    {
        QPoint point;
        EXPECT_TRUE(editor->CanvasPointOf(staff, column, position, step, point));
        return point;
    }
    // With the tool selected in insert mode, the pointer moved onto the middle line of the measure of (staff,
    // column), which makes that staff row current, then a band from one place to the other with the left button.
    void Band(int tool, QPoint from, QPoint to, int staff = 0, int column = 1)
    {
        if (!palettes.IsToolSelected(tool))
            palettes.SelectTool(tool);
        editor->OnMouseMove(PointOf(staff, column, 16000, kMiddleLine), 0);
        editor->OnLButtonDown(from, 0);
        ASSERT_EQ(editor->GetDragState(), CScoreEditor::kSpanningBandDrag) << "tool " << tool;
        editor->OnMouseMove((from + to) / 2, InputFlag::kLeftButton);
        editor->OnMouseMove(to, InputFlag::kLeftButton);
        editor->EndLeftDrag();
        EXPECT_EQ(doc.Transaction().GetDepth(), 0) << "no transaction stays open after a release";
        EXPECT_FALSE(editor->HasBand());
    }
    // A band over the places `first` to `last` of the measure of (staff, column), dragged downward (from above the
    // staff to below it) or upward.
    void BandOverRow(
        int tool, std::int32_t first, std::int32_t last, bool upward = false, int staff = 0, int column = 1)
    {
        const QPoint top = PointOf(staff, column, first, kAboveStaff);
        const QPoint bottom = PointOf(staff, column, last, kBelowStaff);
        if (upward)
            Band(tool, QPoint(top.x(), bottom.y()), QPoint(bottom.x(), top.y()), staff, column);
        else
            Band(tool, top, bottom, staff, column);
    }
    void BandOverQuarters(int tool, bool upward = false, int staff = 0, int column = 1)
    {
        BandOverRow(tool, 1000, 25000, upward, staff, column);
    }
    std::size_t Steps() { return doc.Stack().GetUndoCount(); }
    std::string LastStep()
    {
        const std::vector<std::string> names = doc.Stack().FillListBox(COperationStack::kUndoCommand);
        return names.empty() ? std::string() : names.front();
    }
    // The spanning objects of a staff with the tag.
    std::vector<CLongChunkData*> Marks(int staff, const std::string& tag)
    {
        std::vector<CLongChunkData*> found;
        for (int i = 0; i < StaffOf(staff)->GetSpanningCount(); ++i) {
            CLongChunkData* mark = StaffOf(staff)->GetSpanning(i);
            const std::uint32_t own = mark->GetTag();
            const std::string name { char(own >> 24), char(own >> 16), char(own >> 8), char(own) };
            if (name == tag)
                found.push_back(mark);
        }
        return found;
    }
    CLongChunkData* OnlyMark(const std::string& tag, int staff = 0)
    {
        const std::vector<CLongChunkData*> found = Marks(staff, tag);
        EXPECT_EQ(found.size(), 1u) << tag;
        return found.size() == 1 ? found.front() : nullptr;
    }
    static std::int32_t HighestTop(const std::vector<CStemChunk*>& stems)
    {
        std::int32_t top = 0;
        for (const CStemChunk* stem : stems)
            top = std::max(top, stem->GetTopWord(false));
        return top;
    }
    static std::int32_t LowestBottom(const std::vector<CStemChunk*>& stems)
    {
        std::int32_t bottom = 0x7FFFFFFF;
        for (const CStemChunk* stem : stems)
            bottom = std::min(bottom, stem->GetBottomWord(false));
        return bottom;
    }

    CScoreEditorModeHooks hooks;
};

// Every tool that draws a line over the stems of a row: its data tag, kind and step, where the markers go, and one
// undo takes it all back.
TEST_F(ScoreEditorSpanningMarksTest, EachToolMakesItsMarkBetweenTheFirstAndLastSelectedEventsInItsStep)
{
    struct Case {
        int tool;
        const char* tag;
        std::int32_t kind;
        const char* step;
    };
    const Case cases[] = {
        { 16436, "slu-", 0, "Insert legato" },
        { 16504, "dyn-", 1, "Insert crescendo" },
        { 16505, "dyn-", 2, "Insert decrescendo" },
        { 16506, "cre-", 1, "Insert crescendo" },
        { 16507, "cre-", 2, "Insert decrescendo" },
        { 16526, "acc-", 9, "Insert rittenuto" },
        { 16527, "acc-", 3, "Insert accelerando" },
        { 16552, "acc-", 4, "Insert descelerando" },
        { 16546, "al8-", 5, "Insert ottava alto" },
        { 16547, "al8-", 6, "Insert ottava baso" },
        { 16440, "tri-", 0, "Insert trill" },
        { 16499, "tup-", 0, "Insert tuplet" },
    };
    const std::vector<CStemChunk*> stems = AddQuarters();
    Settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        const std::size_t before = Steps();
        BandOverQuarters(c.tool);
        ASSERT_EQ(Steps(), before + 1);
        EXPECT_EQ(LastStep(), c.step);
        CLongChunkData* mark = OnlyMark(c.tag);
        ASSERT_NE(mark, nullptr);
        EXPECT_EQ(mark->GetKind(), c.kind);
        ASSERT_NE(mark->GetBeginMarker(), nullptr);
        ASSERT_NE(mark->GetEndMarker(), nullptr);
        EXPECT_EQ(mark->GetBeginMarker()->GetMeasure(), MeasureOf(0, 1));
        EXPECT_EQ(mark->GetEndMarker()->GetMeasure(), MeasureOf(0, 1));
        EXPECT_EQ(mark->GetBeginMarker()->GetPosition(), stems.front()->GetOwnerEvent()->GetPosition() - 1);
        EXPECT_EQ(mark->GetEndMarker()->GetPosition(), stems.back()->GetOwnerEvent()->GetPosition() + 1);
        if (std::string(c.tag) != "acc-") {
            EXPECT_EQ(mark->GetVoice(), 0) << "the voice of the selected stems";
        }
        EXPECT_FALSE(mark->IsHidden());
        EXPECT_EQ(editor->GetSelection(), nullptr) << "the selection goes once the mark is made";
        ASSERT_TRUE(doc.Stack().Undo());
        EXPECT_TRUE(Marks(0, c.tag).empty());
        Settle();
    }
}

// Slurs, hairpins and crescendo lines need two chords of the row; trills, octave lines, tempo lines and tuplets
// take one.
TEST_F(ScoreEditorSpanningMarksTest, ASingleStemTakesOnlyTheMarksOfOneChord)
{
    struct Case {
        int tool;
        bool made;
    };
    const Case cases[] = { { 16436, false }, { 16504, false }, { 16505, false }, { 16506, false }, { 16507, false },
        { 16440, true }, { 16546, true }, { 16547, true }, { 16526, true }, { 16500, true } };
    // One quarter alone in its measure.
    AddStem(0, 3, 10000, kQuarterCode, { kMiddleLine });
    Settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        const std::size_t before = Steps();
        BandOverRow(c.tool, 1000, 25000, false, 0, 3);
        EXPECT_EQ(Steps(), before + (c.made ? 1 : 0));
        if (c.made) {
            ASSERT_TRUE(doc.Stack().Undo());
        }
        EXPECT_EQ(StaffOf(0)->GetSpanningCount(), 0);
        editor->ClearSelection(true);
        Settle();
    }
}

// A tempo line takes the vertical events of the current row only, even when the band runs over the staff above.
TEST_F(ScoreEditorSpanningMarksTest, ATempoLineTakesTheEventsOfTheCurrentRowOnly)
{
    AddQuarters(0, 2);
    CStemChunk* lower = AddStem(1, 2, 10000, kQuarterCode, { kMiddleLine });
    Settle();
    Band(16527, PointOf(0, 2, 1000, kAboveStaff), PointOf(1, 2, 25000, kBelowStaff), 1, 2);
    EXPECT_EQ(LastStep(), "Insert accelerando");
    EXPECT_TRUE(Marks(0, "acc-").empty());
    CLongChunkData* line = OnlyMark("acc-", 1);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetBeginMarker()->GetPosition(), lower->GetOwnerEvent()->GetPosition() - 1);
    EXPECT_EQ(line->GetEndMarker()->GetPosition(), lower->GetOwnerEvent()->GetPosition() + 1);
}

// The height rule: an upward band puts the mark below the lowest note by the tool's offset, never higher than 6
// steps under the bottom line; a downward band above the highest, never lower than 6 steps over the top line.
TEST_F(ScoreEditorSpanningMarksTest, TheBandsDirectionAndTheToolsOffsetPlaceTheMark)
{
    struct Case {
        const char* what;
        int tool;
        const char* tag;
        std::int32_t step; // of the four notes
        bool upward;
        std::int32_t offset; // from the notes, 0: the clamp
        std::int32_t clamp;
    };
    const Case cases[] = {
        { "hairpin high on the staff, band upward: held 6 steps under the bottom line", 16504, "dyn-", 32776, true, 0,
            0x87FFA00 },
        { "hairpin low on the staff, band downward: held 6 steps over the top line", 16504, "dyn-", 32768, false, 0,
            0x8800E00 },
        { "hairpin under low notes", 16505, "dyn-", 32758, true, 1280, 0 },
        { "hairpin over high notes", 16505, "dyn-", 32788, false, 1280, 0 },
        { "crescendo line over high notes", 16506, "cre-", 32788, false, 768, 0 },
        { "crescendo line under low notes", 16507, "cre-", 32758, true, 768, 0 },
        { "ottava under low notes", 16547, "al8-", 32758, true, 1280, 0 },
        { "ottava over high notes", 16546, "al8-", 32788, false, 768, 0 },
        { "tempo line over high notes", 16527, "acc-", 32788, false, 768, 0 },
        { "trill over high notes, band upward", 16440, "tri-", 32788, true, 768, 0 },
    };
    int slot = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case in a measure of its own: staff 0 or 1, columns 1 to 5 of the first page.
        const int staff = slot / 5;
        const int column = 1 + slot % 5;
        ++slot;
        const std::vector<CStemChunk*> stems = AddQuarters(staff, column, c.step);
        Settle();
        BandOverQuarters(c.tool, c.upward, staff, column);
        CLongChunkData* mark = OnlyMark(c.tag, staff);
        ASSERT_NE(mark, nullptr);
        const bool below = c.upward && c.tool != 16440;
        std::int32_t expected = c.clamp;
        if (c.offset)
            expected = below ? LowestBottom(stems) - c.offset : HighestTop(stems) + c.offset;
        EXPECT_EQ(mark->GetBasePitch(), expected) << std::hex << mark->GetBasePitch() << " " << expected;
        if (c.offset) {
            // The notes lie far enough from the staff that the clamp does not decide.
            EXPECT_TRUE(below ? expected < 0x87FFA00 : expected > 0x8800E00);
        }
        ASSERT_TRUE(doc.Stack().Undo());
        Settle();
    }
}

TEST_F(ScoreEditorSpanningMarksTest, TheSlurTurnsToTheSideOfTheBandAndTakesTheCommonVoice)
{
    AddQuarters();
    Settle();
    BandOverQuarters(16436, true);
    auto* below = dynamic_cast<CSlurChunkData*>(OnlyMark("slu-"));
    ASSERT_NE(below, nullptr);
    EXPECT_EQ(below->GetVoice(), 0);
    const std::int32_t head = (kStaffPartOwn | kMiddleLine) << 8;
    EXPECT_LT(below->GetPoint(0).y, head) << "an upward band puts the slur under the notes";
    EXPECT_LT(below->GetPoint(3).y, head);
    ASSERT_TRUE(doc.Stack().Undo());
    Settle();
    BandOverQuarters(16436, false);
    auto* above = dynamic_cast<CSlurChunkData*>(OnlyMark("slu-"));
    ASSERT_NE(above, nullptr);
    EXPECT_GT(above->GetPoint(0).y, head) << "a downward band puts it over them";
    EXPECT_GT(above->GetPoint(3).y, head);
}

TEST_F(ScoreEditorSpanningMarksTest, MixedVoicesGiveAllVoicesAndHiddenSymbolsModeHidesTheMark)
{
    AddStem(0, 1, 4000, kQuarterCode, { kMiddleLine }, 0);
    AddStem(0, 1, 10000, kQuarterCode, { kMiddleLine }, 1);
    Settle();
    palettes.ModifyModeFlags(0, EditMode::kHiddenSymbols);
    for (int tool : { 16436, 16546, 16440, 16498 }) {
        SCOPED_TRACE(tool);
        BandOverRow(tool, 1000, 12000);
        ASSERT_EQ(StaffOf(0)->GetSpanningCount(), 1);
        CLongChunkData* mark = StaffOf(0)->GetSpanning(0);
        EXPECT_EQ(mark->GetVoice(), -1) << "two voices in the selection";
        EXPECT_TRUE(mark->IsHidden());
        ASSERT_TRUE(doc.Stack().Undo());
        Settle();
    }
}

TEST_F(ScoreEditorSpanningMarksTest, TupletToolsGiveTheirNumbersAndTextAndStayInOneMeasure)
{
    struct Case {
        int tool;
        int customA;
        int customB;
        std::int32_t actual; // 0: nothing made
        std::int32_t normal;
        const char* text;
    };
    const Case cases[] = {
        { 16498, 0, 0, 2, 3, "2" },
        { 16499, 0, 0, 3, 2, "3" },
        { 16500, 0, 0, 4, 3, "4" },
        { 16501, 0, 0, 5, 4, "5" },
        { 16502, 0, 0, 6, 4, "6" },
        { 16561, 0, 0, 7, 4, "7" },
        { 16503, 5, 3, 5, 3, "5:3" },
        { 16503, 0, 3, 0, 0, "" },
        { 16503, 5, 0, 0, 0, "" },
    };
    AddQuarters();
    Settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool);
        PaletteCustomValues custom = palettes.CustomValues();
        custom.groupDivisions = c.customA;
        custom.groupValue = c.customB;
        palettes.SetCustomValues(custom);
        const std::size_t before = Steps();
        BandOverQuarters(c.tool, true);
        if (c.actual == 0) {
            EXPECT_EQ(Steps(), before) << "a custom number below 1 makes nothing";
            EXPECT_EQ(StaffOf(0)->GetSpanningCount(), 0);
            editor->ClearSelection(true);
            continue;
        }
        auto* tuplet = dynamic_cast<CTupletChunkData*>(OnlyMark("tup-"));
        ASSERT_NE(tuplet, nullptr);
        EXPECT_EQ(tuplet->GetActual(), c.actual);
        EXPECT_EQ(tuplet->GetNormal(), c.normal);
        EXPECT_EQ(tuplet->GetText(), c.text);
        // Upward: both bracket ends under the notes.
        EXPECT_EQ(tuplet->GetParam(0), 0x87FFA00);
        EXPECT_EQ(tuplet->GetParam(1), 0x87FFA00);
        ASSERT_TRUE(doc.Stack().Undo());
        Settle();
    }
    // The same band over a barline (the last quarter of column 0 and the first of column 1) makes nothing.
    AddStem(0, 0, 22000, kQuarterCode, { kMiddleLine });
    Settle();
    PaletteCustomValues custom = palettes.CustomValues();
    custom.groupDivisions = 5;
    custom.groupValue = 3;
    palettes.SetCustomValues(custom);
    const std::size_t before = Steps();
    const QPoint from = PointOf(0, 0, 20000, kAboveStaff);
    const QPoint to = PointOf(0, 1, 6000, kBelowStaff);
    Band(16503, from, to, 0, 0);
    EXPECT_EQ(Steps(), before);
    EXPECT_EQ(StaffOf(0)->GetSpanningCount(), 0);
}

// A band over the chords of both staves of a grand staff: two linked arpeggios when the chords line up, the upper
// one alone when they do not; direction and extent from the band and the selected heads.
TEST_F(ScoreEditorSpanningMarksTest, ArpeggioOverAGrandStaffLinksTheStavesWhoseChordsLineUp)
{
    for (const bool lined : { true, false }) {
        SCOPED_TRACE(lined);
        const int column = lined ? 1 : 3;
        CStemChunk* upper = AddStem(0, column, 10000, kQuarterCode, { 32770, 32774, 32777 });
        // The lower chord stands alone (with the upper one) or after a quarter rest (a quarter later).
        if (!lined) {
            auto* event = new CVerticalEventChunk(NewId());
            event->SetPosition(4000);
            MeasureOf(1, column)->AddChunk(event);
            event->AddVoiceChunk(new CRestChunk(NewId(), kQuarterCode, 0), 0);
        }
        CStemChunk* lower = AddStem(1, column, 10000, kQuarterCode, { 32766, 32771 });
        Settle();
        ASSERT_EQ(upper->GetOwnerEvent()->LinesUpWith(*lower->GetOwnerEvent()), lined);
        const QPoint from = PointOf(0, column, 1000, kAboveStaff);
        const QPoint to = PointOf(1, column, 25000, kBelowStaff);
        Band(16556, from, to, 0, column);
        EXPECT_EQ(LastStep(), "Insert arpeggio");
        CArpeggioChunk* top = upper->GetOwnerEvent()->GetArpeggio();
        ASSERT_NE(top, nullptr);
        EXPECT_EQ(top->GetDirection(), CArpeggioChunk::kDownwards) << "a downward band sets the direction";
        EXPECT_EQ(top->GetTop(), kStaffPartOwn | 32777);
        EXPECT_EQ(top->GetBottom(), kStaffPartOwn | 32770);
        CArpeggioChunk* bottom = lower->GetOwnerEvent()->GetArpeggio();
        if (lined) {
            ASSERT_NE(bottom, nullptr);
            EXPECT_EQ(top->GetBelow(), bottom);
            EXPECT_EQ(bottom->GetAbove(), top);
            EXPECT_EQ(bottom->GetTop(), kStaffPartOwn | 32771);
            EXPECT_EQ(bottom->GetBottom(), kStaffPartOwn | 32766);
        } else {
            EXPECT_EQ(bottom, nullptr);
            EXPECT_EQ(top->GetBelow(), nullptr);
        }
        const std::size_t steps = Steps();
        ASSERT_TRUE(doc.Stack().Undo());
        EXPECT_EQ(Steps(), steps - 1);
        EXPECT_EQ(upper->GetOwnerEvent()->GetArpeggio(), nullptr);
        EXPECT_EQ(lower->GetOwnerEvent()->GetArpeggio(), nullptr);
        Settle();
    }
}

// A pedal line under the band itself: from the measure place of the anchor to that of the other corner, at the
// lower corner's height, as high as the band.
TEST_F(ScoreEditorSpanningMarksTest, PedalLinesSpanTheBandWithTheirKind)
{
    for (const int tool : { 16534, 16535 }) {
        SCOPED_TRACE(tool);
        const QPoint from = PointOf(0, 1, 4000, 32762);
        const QPoint to = PointOf(0, 1, 20000, 32758);
        Band(tool, from, to);
        EXPECT_EQ(LastStep(), "Insert pedal");
        auto* line = dynamic_cast<CLongPedalChunkData*>(OnlyMark("ped-"));
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->GetKind(), tool == 16534 ? 8 : 7);
        ASSERT_EQ(line->GetSteps().size(), 2u);
        EXPECT_NEAR(line->GetSteps().front()->GetPosition(), 4000, 100);
        EXPECT_NEAR(line->GetSteps().back()->GetPosition(), 20000, 100);
        EXPECT_NEAR(line->GetBasePitch(), (kStaffPartOwn | 32758) << 8, 64);
        EXPECT_NEAR(line->GetMainValue(), 4 * 256, 64);
        ASSERT_TRUE(doc.Stack().Undo());
        EXPECT_EQ(StaffOf(0)->GetSpanningCount(), 0);
        Settle();
    }
}

// With the score's MIDI twin kept in step, a new hairpin's performance group takes the notes it covers at once.
TEST_F(ScoreEditorSpanningMarksTest, AHairpinReachesTheMidiTwinAtOnce)
{
    AddQuarters();
    doc.document.SetMidi(std::make_unique<CMidi>());
    doc.document.GetMidi()->AttachScore(&Score());
    Settle();
    BandOverQuarters(16504);
    CLongChunkData* hairpin = OnlyMark("dyn-");
    ASSERT_NE(hairpin, nullptr);
    auto* group = dynamic_cast<CMidiNoteGroup*>(hairpin->GetMidiPartner());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetNotes().size(), 4u) << "the four quarters under it";
}

} // namespace
} // namespace editortest
