// Copy, Cut and Paste of the score editor with the paste context: the fragment a selection makes (trimmed of empty
// columns and staves, one staff for the MIDI side), a selection over two parts keeping the old fragment, position
// pastes shifting the fragment's first event onto the point and spilling into the next measure, Paste Replace
// clearing exactly the covered range, barline pastes inserting the fragment's columns, and undo of a paste.

#include <vector>

#include "core/TypeTags.h"
#include "editor/ScoreEditorModeHooks.h"
#include "notation/BarlineChunk.h"
#include "notation/ClefChunk.h"
#include "notation/DynaSymbolChunk.h"
#include "notation/HairpinChunk.h"
#include "notation/LongChunkEnd.h"
#include "notation/LyricEntry.h"
#include "notation/NoteChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/StemChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "notation/VeBaseChunk.h"
#include "render/PageStaff.h"
#include "render/RecordPools.h"
#include "score/Measure.h"
#include "score/Part.h"
#include "score/PasteContext.h"
#include "score/Staff.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/editor/ScoreEditorTestSupport.h"
#include "undo/OperationStack.h"

namespace editortest {
namespace {

constexpr std::int32_t kPasteAboveStaff = 32786;
constexpr std::int32_t kPasteBelowStaff = 32756;

class ScoreEditorPasteTest : public ScoreEditorTest {
protected:
    void SetUp() override
    {
        ScoreEditorTest::SetUp();
        CScoreEditor::SetHooks(&hooks);
        // A view large enough to show every page whole: a band is held inside the view.
        view.client = QRect(0, 0, 40000, 40000);
        CScoreEditor::SetPasteContext(&context);
        context.SetShowOptionsDialog(false);
    }
    void TearDown() override
    {
        CScoreEditor::SetHooks(nullptr);
        CScoreEditor::SetPasteContext(nullptr);
        ScoreEditorTest::TearDown();
    }

    CSystemManager& Grid(int part = 0) { return *Part(part).GetSystemManager(); }
    CMeasure* MeasureOf(int staff, int column, int part = 0)
    {
        return Grid(part).GetStaff(staff)->GetMeasure(column);
    }
    std::uint32_t NewId() { return Score().GetIdCounter().fetch_add(1) + 1; }
    CStemChunk* AddStem(int staff, int column, std::int32_t position, std::int32_t step = kMiddleLine, int part = 0)
    {
        CMeasure* measure = MeasureOf(staff, column, part);
        auto* event = new CVerticalEventChunk(NewId());
        event->SetPosition(position);
        measure->AddChunk(event);
        auto* stem = new CStemChunk(NewId(), 4, 0);
        event->AddVoiceChunk(stem, 0);
        stem->AddNote(NewId(), kStaffPartOwn | step);
        measure->UpdateVerticalEvents();
        return stem;
    }
    void Relayout()
    {
        Score().Repaginate();
        editor->SyncWithScore();
        DrawAll();
    }
    // (position, head word) of every stem of the measure, in list order.
    static std::vector<std::pair<std::int32_t, std::int32_t>> Heads(const CMeasure* measure)
    {
        std::vector<std::pair<std::int32_t, std::int32_t>> heads;
        for (const CMeasureChunk* chunk : measure->GetChunks()) {
            const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk);
            if (!event)
                continue;
            for (int v = 0; v < CVerticalEventChunk::kVoiceSlots; ++v)
                if (const auto* stem = dynamic_cast<const CStemChunk*>(event->GetVoiceChunk(v)))
                    heads.emplace_back(event->GetPosition(), stem->GetNote(0)->GetPosition());
        }
        return heads;
    }
    // The copy-selected state of the part's content from selected stems, as the editor's Copy reads it.
    void SelectStems(const std::vector<CStemChunk*>& stems)
    {
        for (CStemChunk* stem : stems)
            stem->Select();
    }
    QPoint PointOfPlace(int staff, int column, std::int32_t position, std::int32_t step)
    {
        QPoint point;
        EXPECT_TRUE(editor->CanvasPointOf(staff, column, position, step, point));
        return point;
    }
    CDynaSymbolChunk* AddDynamic(int staff, int column, std::int32_t position, std::int32_t kind)
    {
        auto* dynamic = new CDynaSymbolChunk(NewId(), kind);
        dynamic->SetPosition(position);
        MeasureOf(staff, column)->AddChunk(dynamic);
        return dynamic;
    }
    CSlurChunkData* AddSlur(int fromColumn, std::int32_t from, int toColumn, std::int32_t to)
    {
        doc.Transaction().Begin(0);
        CSlurChunkData* slur =
            CreateSlurData(doc.Transaction(), MeasureOf(0, fromColumn), from, MeasureOf(0, toColumn), to);
        doc.Transaction().End();
        return slur;
    }
    CHairpinChunkData* AddHairpin(int fromColumn, std::int32_t from, int toColumn, std::int32_t to)
    {
        doc.Transaction().Begin(0);
        CHairpinChunkData* hairpin =
            CreateHairpinData(doc.Transaction(), MeasureOf(0, fromColumn), from, MeasureOf(0, toColumn), to, 1);
        doc.Transaction().End();
        return hairpin;
    }
    // What measure `column` of staff 0 holds, in list order: "n" and the position of each stem with its lyric
    // after a colon when it has one, "p" and the position of a dynamic, a spanning object's marker as its tag and
    // position, with the number of notes a slur holds after a colon.
    std::vector<std::string> Contents(int column)
    {
        std::vector<std::string> contents;
        for (const CMeasureChunk* chunk : MeasureOf(0, column)->GetChunks()) {
            const std::string at = std::to_string(chunk->GetPosition());
            if (const auto* event = dynamic_cast<const CVerticalEventChunk*>(chunk)) {
                std::string entry = "n" + at;
                if (!event->GetLyric(0).empty)
                    entry += ":" + event->GetLyric(0).text;
                contents.push_back(entry);
            } else if (dynamic_cast<const CDynaSymbolChunk*>(chunk)) {
                contents.push_back("p" + at);
            } else if (const auto* end = dynamic_cast<const CLongChunkEnd*>(chunk)) {
                std::string entry = TagToString(end->GetTag()) + at;
                if (const auto* slur = dynamic_cast<const CSlurChunkData*>(end->GetData()))
                    entry += ":" + std::to_string(slur->GetStems().size());
                contents.push_back(entry);
            }
        }
        return contents;
    }
    // What is selected becomes copy-selected, as Copy has the score work it out before the fragment is made.
    void MarkCopy() { Score().CountCopySelectedParts(); }
    // The measure of the first staff in `column` selected whole and copied into the fragment, as Copy does; the
    // selection is then cleared.
    void CopyWholeMeasure(int column)
    {
        MeasureOf(0, column)->SetWholeSelected();
        MarkCopy();
        context.PrepareFragment(Part(0), true, true);
        Grid().DeselectAll();
    }
    std::size_t Steps() { return doc.Stack().GetUndoCount(); }
    std::string LastStep()
    {
        const std::vector<std::string> names = doc.Stack().FillListBox(COperationStack::kUndoCommand);
        return names.empty() ? std::string() : names.front();
    }

    CScoreEditorModeHooks hooks;
    CPasteContext context;
};

TEST_F(ScoreEditorPasteTest, BandCopyMakesTheFragmentAndAPositionPasteShiftsItOntoThePoint)
{
    AddStem(0, 1, 0x1000, 32770);
    AddStem(0, 1, 0x7000, 32774);
    Relayout();
    palettes.ModifyModeFlags(EditMode::kExclusive, EditMode::kSelect);
    editor->OnLButtonDown(PointOfPlace(0, 1, 200, kPasteAboveStaff), 0);
    editor->OnMouseMove(PointOfPlace(0, 1, 32000, kPasteBelowStaff), InputFlag::kLeftButton);
    editor->EndLeftDrag();
    ASSERT_NE(editor->GetSelection(), nullptr);
    editor->CopySelection();
    ASSERT_TRUE(context.HasFragment());
    EXPECT_EQ(editor->GetSelection(), nullptr) << "Copy clears the selection";
    const CSystemManager& fragment = *context.GetFragment()->GetSystemManager();
    EXPECT_EQ(fragment.GetSystemCount(), 1) << "the empty columns around the band went";
    EXPECT_EQ(fragment.GetStaffCount(), 1) << "the staff without content went";

    // Pasted at 0x4000 of measure 3: everything moves by 0x3000; the second event passes the measure's end and
    // continues in measure 4.
    const std::size_t before = Steps();
    context.PasteAt(*MeasureOf(0, 3), 0x4000, doc.Transaction(), false);
    EXPECT_EQ(Steps(), before + 1);
    EXPECT_EQ(LastStep(), "Paste");
    EXPECT_EQ(Heads(MeasureOf(0, 3)),
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{0x4000, kStaffPartOwn | 32770}}));
    EXPECT_EQ(Heads(MeasureOf(0, 4)),
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{0x2000, kStaffPartOwn | 32774}}));
    EXPECT_EQ(Heads(MeasureOf(0, 1)).size(), 2u) << "the source stays";

    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_TRUE(Heads(MeasureOf(0, 3)).empty());
    EXPECT_TRUE(Heads(MeasureOf(0, 4)).empty());
}

TEST_F(ScoreEditorPasteTest, SelectionOverTwoPartsKeepsTheFragmentBefore)
{
    CStemChunk* own = AddStem(0, 1, 0x1000);
    CStemChunk* other = AddStem(0, 1, 0x1000, kMiddleLine, 1);
    Relayout();
    SelectStems({own});
    ASSERT_NE(editor->ReselectMarked(), nullptr);
    editor->CopySelection();
    const CPart* kept = context.GetFragment();
    ASSERT_NE(kept, nullptr);

    SelectStems({own, other});
    ASSERT_NE(editor->ReselectMarked(), nullptr);
    editor->CopySelection();
    EXPECT_EQ(context.GetFragment(), kept);
}

TEST_F(ScoreEditorPasteTest, EmptyColumnsAtTheEndsGoInnerOnesStayAndALeadingClefMovesOn)
{
    // Staff 0, columns 0 to 4 selected whole: a bass clef alone in column 0, notes in 1 and 3.
    auto* clef = new CClefChunk(NewId(), CClefChunk::kBass);
    clef->SetPosition(0);
    MeasureOf(0, 0)->AddChunk(clef);
    Grid().GetStaff(0)->UpdateClefChains();
    AddStem(0, 1, 0x1000);
    AddStem(0, 3, 0x2000);
    for (int k = 0; k <= 4; ++k)
        MeasureOf(0, k)->SetWholeSelected();
    MarkCopy();
    context.PrepareFragment(Part(0), true, true);
    ASSERT_TRUE(context.HasFragment());
    const CSystemManager& fragment = *context.GetFragment()->GetSystemManager();
    ASSERT_EQ(fragment.GetSystemCount(), 3) << "columns 1 to 3";
    ASSERT_EQ(fragment.GetStaffCount(), 1);
    const CMeasure* firstKept = fragment.GetStaff(0)->GetMeasure(0);
    const CMeasureChunk* carried = firstKept->FindFirstChunkOfType(MakeTag("clef"));
    ASSERT_NE(carried, nullptr) << "the clef change of the dropped column";
    EXPECT_EQ(static_cast<const CClefChunk*>(carried)->GetType(), CClefChunk::kBass);
    EXPECT_TRUE(Heads(fragment.GetStaff(0)->GetMeasure(1)).empty()) << "the inner empty column stays";
    EXPECT_EQ(Heads(fragment.GetStaff(0)->GetMeasure(2)).size(), 1u);

    // Without trimming the columns stay.
    MarkCopy();
    context.PrepareFragment(Part(0), false, true);
    ASSERT_TRUE(context.HasFragment());
    EXPECT_EQ(context.GetFragment()->GetSystemManager()->GetSystemCount(), Grid().GetSystemCount());
}

TEST_F(ScoreEditorPasteTest, NothingCopySelectedLeavesNoFragment)
{
    AddStem(0, 1, 0x1000);
    MarkCopy();
    context.PrepareFragment(Part(0), true, true);
    EXPECT_FALSE(context.HasFragment());
    // Pastes without a fragment change nothing and record nothing.
    context.PasteAt(*MeasureOf(0, 3), 0x4000, doc.Transaction(), false);
    context.Paste(Grid(), 2, doc.Transaction(), false);
    EXPECT_EQ(Steps(), 0u);
}

TEST_F(ScoreEditorPasteTest, StaffFragmentKeepsExactlyTheRequestedStaff)
{
    AddStem(0, 1, 0x1000, 32770);
    AddStem(1, 1, 0x3000, 32778);
    for (int s = 0; s < 2; ++s)
        MeasureOf(s, 1)->SetWholeSelected();
    for (int staff = 0; staff < 2; ++staff) {
        SCOPED_TRACE(staff);
        MarkCopy();
        context.PrepareStaffFragment(Part(0), true, staff);
        ASSERT_TRUE(context.HasFragment());
        const CSystemManager& fragment = *context.GetFragment()->GetSystemManager();
        ASSERT_EQ(fragment.GetStaffCount(), 1);
        const auto heads = Heads(fragment.GetStaff(0)->GetMeasure(0));
        ASSERT_EQ(heads.size(), 1u);
        EXPECT_EQ(heads[0].second, kStaffPartOwn | (staff == 0 ? 32770 : 32778));
    }
    context.PrepareStaffFragment(Part(0), true, 5);
    EXPECT_FALSE(context.HasFragment()) << "no such staff";
}

TEST_F(ScoreEditorPasteTest, FragmentOutlivesItsSourceAndPastesIntoAnotherPart)
{
    CStemChunk* stem = AddStem(0, 1, 0x1000, 32770);
    Relayout();
    SelectStems({stem});
    ASSERT_NE(editor->ReselectMarked(), nullptr);
    editor->CutSelection();
    EXPECT_TRUE(Heads(MeasureOf(0, 1)).empty()) << "Cut deleted the source";
    EXPECT_EQ(LastStep(), "Delete selection");
    ASSERT_TRUE(context.HasFragment());
    context.PasteAt(*MeasureOf(0, 2, 1), 0x1000, doc.Transaction(), false);
    EXPECT_EQ(Heads(MeasureOf(0, 2, 1)),
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{0x1000, kStaffPartOwn | 32770}}));
}

TEST_F(ScoreEditorPasteTest, PasteReplaceClearsExactlyTheCoveredRange)
{
    // A fragment of two measures, an event at 0x1000 in each; pasted at 0x3000 of measure 4 it covers 0x3000 of
    // measure 4 to 0x3000 of measure 5.
    AddStem(0, 1, 0x1000, 32770);
    AddStem(0, 2, 0x1000, 32774);
    MeasureOf(0, 1)->SetWholeSelected();
    CopyWholeMeasure(2);
    AddStem(0, 4, 0x0400, 32766);
    AddStem(0, 4, 0x5000, 32766);
    AddStem(0, 5, 0x2000, 32766);
    AddStem(0, 5, 0x6000, 32766);
    context.PasteAt(*MeasureOf(0, 4), 0x3000, doc.Transaction(), true);
    using Heads4 = std::vector<std::pair<std::int32_t, std::int32_t>>;
    EXPECT_EQ(Heads(MeasureOf(0, 4)), (Heads4{{0x0400, kStaffPartOwn | 32766}, {0x3000, kStaffPartOwn | 32770}}));
    EXPECT_EQ(Heads(MeasureOf(0, 5)), (Heads4{{0x3000, kStaffPartOwn | 32774}, {0x6000, kStaffPartOwn | 32766}}));
}

TEST_F(ScoreEditorPasteTest, InsertNewBarsAddsTheFragmentsColumnsAndMergingAppendsMissingOnes)
{
    AddStem(0, 1, 0x1000);
    AddStem(0, 2, 0x1000);
    MeasureOf(0, 1)->SetWholeSelected();
    CopyWholeMeasure(2);
    const int columns = Grid().GetSystemCount();
    context.Options().insertBars = 1;
    context.Paste(Grid(), 4, doc.Transaction(), false);
    EXPECT_EQ(Grid().GetSystemCount(), columns + 2);
    EXPECT_EQ(Heads(MeasureOf(0, 4)).size(), 1u);
    EXPECT_EQ(LastStep(), "Paste");

    // Merged at the last column of the shorter target: the second fragment column makes a new one.
    context.Options().insertBars = 0;
    const int now = Grid().GetSystemCount();
    context.Paste(Grid(), now - 1, doc.Transaction(), false);
    EXPECT_EQ(Grid().GetSystemCount(), now + 1);
    ASSERT_TRUE(doc.Stack().Undo());
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(Grid().GetSystemCount(), columns);
}

TEST_F(ScoreEditorPasteTest, PasteOnABarlineInsertsTheFragmentsColumnBehindIt)
{
    AddStem(0, 1, 0x1000, 32770);
    CopyWholeMeasure(1);
    Relayout();
    // A barline of the current row that begins a column.
    CPageStaff* row = editor->GetCurrentPageStaff();
    ASSERT_NE(row, nullptr);
    CLayoutRect* barline = nullptr;
    for (const std::int32_t index : row->GetOverlayRects()) {
        CLayoutRect& rect = Score().GetRecordPools().rects[index];
        const auto* chunk = dynamic_cast<const CBarlineChunk*>(rect.chunk);
        if (chunk && chunk->GetRightColumn() && chunk->GetRightColumn()->GetIndex() > 0) {
            barline = &rect;
            break;
        }
    }
    ASSERT_NE(barline, nullptr);
    const int at = static_cast<const CBarlineChunk*>(barline->chunk)->GetRightColumn()->GetIndex();
    const int columns = Grid().GetSystemCount();
    context.Options().insertBars = 1;
    editor->PasteOnElement(barline, false);
    EXPECT_EQ(Grid().GetSystemCount(), columns + 1);
    EXPECT_EQ(Heads(MeasureOf(0, at)),
              (std::vector<std::pair<std::int32_t, std::int32_t>>{{0x1000, kStaffPartOwn | 32770}}));
    EXPECT_EQ(LastStep(), "Paste");
}

TEST_F(ScoreEditorPasteTest, PasteClickInPasteModeAtAPointPastesThere)
{
    CStemChunk* stem = AddStem(0, 1, 0x1000, 32770);
    CopyWholeMeasure(1);
    (void)stem;
    Relayout();
    palettes.ModifyModeFlags(EditMode::kExclusive, EditMode::kPaste);
    editor->OnLButtonDown(PointOfPlace(0, 5, 0x2000, kMiddleLine), 0);
    editor->EndLeftDrag();
    const auto heads = Heads(MeasureOf(0, 5));
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_NEAR(heads[0].first, 0x2000, 2) << "the click's place, to a pixel";
    EXPECT_EQ(heads[0].second, kStaffPartOwn | 32770);
    EXPECT_EQ(doc.Transaction().GetDepth(), 0);
}


// Three quarters with syllables under a slur and a dynamic, copied as a whole measure and pasted at points that
// shift them left, right and over the end of the measure: the marks move with their notes.
TEST_F(ScoreEditorPasteTest, SlurDynamicAndLyricsTravelWithTheirNotes)
{
    const char* syllables[] = {"Do", "re", "mi"};
    for (int i = 0; i < 3; ++i) {
        CStemChunk* stem = AddStem(0, 1, 0x1000 + i * 0x2000, 32770 + 2 * i);
        stem->GetOwnerEvent()->SetLyric(CLyricEntry(syllables[i], ' ', 0), 0);
    }
    AddDynamic(0, 1, 0x2000, 5);
    ASSERT_NE(AddSlur(1, 0x0FFF, 1, 0x5001), nullptr);
    Relayout();
    CopyWholeMeasure(1);
    ASSERT_TRUE(context.HasFragment());

    struct Case {
        std::int32_t at;
        std::vector<std::string> third, fourth;
    };
    const Case cases[] = {
        {0x0800, {"slu[2047:3", "n2048:Do", "p6144", "n10240:re", "n18432:mi", "slu]18433:3"}, {}},
        {0x5000, {"slu[20479:3", "n20480:Do", "p24576", "n28672:re"}, {"n4096:mi", "slu]4097:3"}},
        {0x7800, {"slu[30719:3", "n30720:Do"}, {"p2048", "n6144:re", "n14336:mi", "slu]14337:3"}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.at);
        context.PasteAt(*MeasureOf(0, 3), each.at, doc.Transaction(), false);
        Relayout();
        EXPECT_EQ(Contents(3), each.third);
        EXPECT_EQ(Contents(4), each.fourth);
        EXPECT_EQ(Contents(1).size(), 6u) << "the source keeps its marks";
        ASSERT_TRUE(doc.Stack().Undo());
        EXPECT_TRUE(Contents(3).empty());
        EXPECT_TRUE(Contents(4).empty());
    }
}

// A slur that starts before the copied measure and a hairpin that ends after it are cut at the measure's notes:
// the slur starts at the first copied note, the hairpin ends at the last; a hairpin wholly outside stays behind.
TEST_F(ScoreEditorPasteTest, SpanningMarksAreCutAtTheEdgesOfTheCopy)
{
    AddStem(0, 0, 0x6000, 32770);
    for (int i = 0; i < 3; ++i)
        AddStem(0, 1, 0x1000 + i * 0x2000, 32770 + 2 * i);
    AddStem(0, 2, 0x2000, 32770);
    ASSERT_NE(AddSlur(0, 0x5FFF, 1, 0x3001), nullptr);
    ASSERT_NE(AddHairpin(1, 0x4000, 2, 0x3000), nullptr);
    ASSERT_NE(AddHairpin(2, 0x1000, 2, 0x3000), nullptr);
    Relayout();
    CopyWholeMeasure(1);
    ASSERT_TRUE(context.HasFragment());
    const CSystemManager& fragment = *context.GetFragment()->GetSystemManager();
    ASSERT_EQ(fragment.GetSystemCount(), 1);
    EXPECT_EQ(fragment.GetStaff(0)->GetSpanningCount(), 2);

    context.PasteAt(*MeasureOf(0, 4), 0x1000, doc.Transaction(), false);
    Relayout();
    EXPECT_EQ(Contents(4), (std::vector<std::string>{"slu[4095:2", "n4096", "n12288", "slu]12289:2", "dyn[16384",
                                                     "n20480", "dyn]20481"}));
    EXPECT_TRUE(Contents(5).empty()) << "nothing reaches past the copied notes";
    EXPECT_TRUE(Contents(3).empty()) << "nothing reaches before them";
}

// Notes copied from a measure whose column starts a time signature that the selection leaves out: the copy names
// no signature it does not take, so it reads back and Paste has a fragment; a copy that takes the signature too
// keeps it.
TEST_F(ScoreEditorPasteTest, ACopyWithoutTheColumnsTimeSignatureStillMakesAFragment)
{
    CSystem* column = Grid().GetSystem(1);
    doc.Transaction().Begin(0);
    CTimeSignatureChunk* signature = CTimeSignatureChunk::InsertWithUndo(doc.Transaction(), column, NewId());
    ASSERT_NE(signature, nullptr);
    signature->ChangeWithUndo(doc.Transaction(), 3, 4, false);
    doc.Transaction().End();
    CStemChunk* stem = AddStem(0, 1, 0x1000, 32770);
    Relayout();
    SelectStems({stem});
    ASSERT_NE(editor->ReselectMarked(), nullptr);
    editor->CopySelection();
    ASSERT_TRUE(context.HasFragment());
    EXPECT_EQ(context.GetFragment()->GetSystemManager()->GetSystem(0)->GetTimeSignature(), nullptr);

    MeasureOf(0, 1)->SetWholeSelected();
    column->SetCopySelected(true);
    context.PrepareFragment(Part(0), true, true);
    Grid().DeselectAll();
    ASSERT_TRUE(context.HasFragment());
    const CTimeSignatureChunk* kept = context.GetFragment()->GetSystemManager()->GetSystem(0)->GetTimeSignature();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetNumerator(), 3);
}

}  // namespace
}  // namespace editortest
