// The rulers' markers of the score editor: which markers the current line and page give, where, with which flags,
// and what dropping each of them changes in the score, in one undoable step.

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "core/PropertiesOwner.h"
#include "editor/ViewRuler.h"
#include "render/SystemRespacer.h"
#include "score/Measure.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/editor/ScoreEditorTestSupport.h"
#include "undo/OperationStack.h"

namespace {

using namespace editortest;

// Test-side copy of the four values of a ruler marker. The defaulted comparison lets a test check
// a whole list at once, so a wrong side or bar fails just as a wrong position does. The expected
// lists are brace-initialised, so the field order here must stay id, position, side, bar.
struct Marker {
    std::int32_t id;
    std::int32_t position;
    int side;
    int bar;
    bool operator==(const Marker&) const = default;
};

// Lets a failed list comparison print readable numbers. It has to stay in the namespace of Marker,
// where the test library's printer finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const Marker& m)
{
    return out << "{" << m.id << ", " << m.position << ", " << m.side << ", " << m.bar << "}";
}

// Keeps the ruler's own order, so comparing with an expected list also checks the order in which
// the editor added the markers.
std::vector<Marker> MarkersOf(const CViewRuler& ruler)
{
    std::vector<Marker> out;
    for (const RulerMarker& m : ruler.GetMarkers())
        out.push_back({m.id, m.position, m.side, m.bar});
    return out;
}

// Ids alone, for tests that ask whether a marker is there and not where it stands.
std::vector<std::int32_t> IdsOf(const CViewRuler& ruler)
{
    std::vector<std::int32_t> out;
    for (const RulerMarker& m : ruler.GetMarkers())
        out.push_back(m.id);
    return out;
}

// Fixture with two rulers outside any window. A test sets options or the mode, calls Fill and
// reads the markers back, or it passes an id and a position to ApplyRulerMarker and reads the
// score's parameters. Line, Row and StaffTop ask the editor anew on every call, so after a change
// they are meaningful once ValidateIfStale or SyncWithScore has run.
class ScoreEditorRulersTest : public ScoreEditorTest {
protected:
    void SetUp() override
    {
        ScoreEditorTest::SetUp();
        // The layout has to exist before a test body runs, because Line dereferences the current
        // line without checking it.
        ASSERT_TRUE(editor->ValidateIfStale());
    }

    void Fill() { editor->FillRulerMarkers(vertical, horizontal); }
    const CPageSystem& Line() { return *editor->GetCurrentPageSystem(); }
    const CPageStaff& Row(int i) { return *Line().GetStaff(i); }
    std::int32_t StaffTop(int i) { return Line().GetStaffTop(&Row(i)); }
    // A measure parameter of staff `staff` of part 1 in column `column`.
    std::int32_t MeasureParam(int staff, int column, int kind)
    {
        return Part(0).GetSystemManager()->GetSystem(column)->GetMeasure(staff)->GetParam(kind);
    }
    std::size_t Steps() { return doc.Stack().GetUndoCount(); }
    // The front of the undo list is the newest step. With nothing to undo the result is an empty
    // string, so a comparison with a step name fails cleanly instead of reading an empty list.
    std::string LastStep()
    {
        const std::vector<std::string> names = doc.Stack().FillListBox(COperationStack::kUndoCommand);
        return names.empty() ? std::string() : names.front();
    }
    IPropertiesOwner& Settings() { return *Score().GetDocumentSettings(); }
    // The part's pages centred on the paper, with one listed layout of the fixture's size.
    void CentreOnPage()
    {
        // This is a copy of the part's templates: the edits below reach the part through
        // SetPageTemplates only. The list is cut to one layout so that a test can read the
        // adjusted entry at index 0.
        CPageTemplates templates = Part(0).GetPageTemplates();
        CPageLayout layout = templates.GetFixedLayout(CPageTemplates::kCentre);
        templates.Layouts().assign(1, layout);
        templates.SetMode(CPageTemplates::kCentreOnPage);
        Part(0).SetPageTemplates(templates);
        // Order matters: the pages are made again from the new templates, then the editor's layout
        // is marked stale, and the validation that follows has something to rebuild.
        Score().Repaginate();
        editor->InvalidateLayout();
        ASSERT_TRUE(editor->ValidateIfStale());
    }

    CViewRuler vertical{true};
    CViewRuler horizontal{false};
};

TEST_F(ScoreEditorRulersTest, TheCurrentLineGivesItsMarkersWithTheirPositionsAndFlags)
{
    // With this option at 0 the name offset marker 768 is present, so the list below can expect
    // all three horizontal markers.
    Settings().SetOptionInt(CPageSystem::kStaffNamesOption, 0);
    Fill();
    const CPageLayout& layout = editor->GetCurrentPage()->GetLayout();
    const CPageSystem& line = Line();
    EXPECT_EQ(MarkersOf(horizontal),
              (std::vector<Marker>{{256, layout.leftMargin + line.GetLeftIndent(), 1, 0},
                                   {512, layout.width - layout.rightMargin - line.GetRightIndent(), 1, 0},
                                   {768, layout.leftMargin + line.GetNameOffset(), 0, 0}}));

    // Built in the order the editor adds them: title, composer, line top, then the staves. Title
    // and composer have a marker only when their height is not zero, so the test holds for either
    // kind of page.
    std::vector<Marker> expected;
    const CScorePage& page = *editor->GetCurrentPage();
    if (page.GetTitleHeight() != 0)
        expected.push_back({2560, layout.topMargin + page.GetTitleHeight() + Part(0).GetParam(CPart::kTitleOffset), 0, 1});
    // The composer block sits under the title block, so both heights count, but the title's own
    // offset does not move this marker.
    if (page.GetComposerHeight() != 0)
        expected.push_back({2816,
                            layout.topMargin + page.GetTitleHeight() + page.GetComposerHeight() +
                                Part(0).GetParam(CPart::kComposerOffset),
                            0, 1});
    expected.push_back({1024, line.GetContentTop(), 1, 1});
    ASSERT_EQ(line.GetStaffCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const std::int32_t top = StaffTop(i);
        const std::int32_t lines = Row(i).GetLinesHeight();
        // Five staff lines enclose four spaces: a spacing of 250 gives a height of 1000.
        EXPECT_EQ(lines, 4 * MeasureParam(i, 0, CMeasure::kStaffSpacing));
        // The staff index is added to the base id, so 1281 is the top of the second staff and 1537
        // its bottom. ApplyRulerMarker is given the same ids in the drop tests.
        expected.push_back({1280 + i, top, 1, 0});
        expected.push_back({1536 + i, top + lines, 0, 0});
        // Just the last staff has a marker for the space below it. Between two staves that space
        // is changed by dragging the lower staff's top.
        if (i == 1)
            expected.push_back({1792 + i, top + lines + Row(i).GetSpaceBelow(), 1, 0});
    }
    EXPECT_EQ(MarkersOf(vertical), expected);
    // Staff 2 starts below staff 1's lines and both spaces between them.
    EXPECT_EQ(StaffTop(1), StaffTop(0) + Row(0).GetLinesHeight() + Row(0).GetSpaceBelow() + Row(1).GetSpaceAbove());
}

// Option values 0 and 2 show the marker on the lines tried, 1 shows it on the first line alone,
// and 3 hides it even there.
TEST_F(ScoreEditorRulersTest, IndentMarkerFollowsTheStaffNamesOption)
{
    struct Case {
        std::int32_t option;
        int line;
        bool shown;
    };
    for (const Case& c : {Case{0, 0, true}, Case{0, 1, true}, Case{2, 1, true}, Case{1, 0, true}, Case{1, 1, false},
                          Case{3, 0, false}}) {
        Settings().SetOptionInt(CPageSystem::kStaffNamesOption, c.option);
        editor->MoveTo(0, c.line, 0);
        Fill();
        const std::vector<std::int32_t> ids = IdsOf(horizontal);
        EXPECT_EQ(std::find(ids.begin(), ids.end(), 768) != ids.end(), c.shown) << c.option << " line " << c.line;
    }
    // The first line of the second page is not the first line of the first page.
    Settings().SetOptionInt(CPageSystem::kStaffNamesOption, 1);
    // With option 1, being first on its page is not enough: the second page's top line gets the
    // two indent markers and no 768.
    editor->MoveTo(1, 0, 0);
    Fill();
    EXPECT_EQ(IdsOf(horizontal), (std::vector<std::int32_t>{256, 512}));
}

TEST_F(ScoreEditorRulersTest, HandZoomAndPreviewModesChooseWhichMarkersShow)
{
    Fill();
    // Without markers to begin with, the empty rulers expected below would prove nothing.
    ASSERT_FALSE(vertical.GetMarkers().empty());
    for (std::uint32_t mode : {EditMode::kHand, EditMode::kZoom}) {
        palettes.ModifyModeFlags(0xFFFFFFFF, mode);
        Fill();
        EXPECT_TRUE(vertical.GetMarkers().empty()) << mode;
        EXPECT_TRUE(horizontal.GetMarkers().empty()) << mode;
    }
    // Back to insert mode, so that the empty rulers in the next check come from the preview and
    // not from the zoom mode.
    palettes.ModifyModeFlags(0xFFFFFFFF, EditMode::kInsert);

    // The full-page preview shows the page margins only while the pages are centred on the paper.
    view.preview = true;
    Fill();
    EXPECT_TRUE(vertical.GetMarkers().empty());
    EXPECT_TRUE(horizontal.GetMarkers().empty());
    CentreOnPage();
    Fill();
    const CPageLayout& layout = editor->GetCurrentPage()->GetLayout();
    // Both positions are measured on the whole page: the bottom marker is the page height less the
    // bottom margin. The horizontal ruler stays empty even in this mode.
    EXPECT_EQ(MarkersOf(vertical), (std::vector<Marker>{{2048, layout.topMargin, 1, 0},
                                                        {2304, layout.height - layout.bottomMargin, 1, 0}}));
    EXPECT_TRUE(horizontal.GetMarkers().empty());

    // A pane without a score leaves both rulers as they were.
    view.noScorePage = true;
    // A marker of the test's own, with id 999 at position 5, shows that Fill neither clears nor
    // adds to the horizontal ruler. The vertical one must still hold the two margin markers of the
    // previous fill.
    horizontal.AddMarker(5, 999, 0, 0);
    Fill();
    EXPECT_EQ(vertical.GetMarkers().size(), 2u);
    EXPECT_EQ(IdsOf(horizontal), (std::vector<std::int32_t>{999}));
}

// Each drop of a staff or line marker: the values it sets, one step "Change position", the recognised-layout flag
// cleared, and Undo giving the old values back.
TEST_F(ScoreEditorRulersTest, DroppedStaffAndLineMarkersSetTheLineGeometryInOneStep)
{
    // One measure parameter to look at: the staff's index and the parameter's kind. The column is
    // supplied by the loops below.
    struct Probe {
        int staff;
        int kind;
    };
    // One drop and the parameters it must set. The expected value is a function of the old one,
    // and it is called once per column of the line.
    struct Case {
        const char* name;
        std::function<std::pair<std::int32_t, std::int32_t>()> drop;  // kind and position
        std::vector<std::pair<Probe, std::function<std::int32_t(std::int32_t)>>> expect;  // from the old value
    };
    // Taken once, before any drop. The table's lambdas hold references to these values, so they
    // stay right only because every case is undone before the next one starts.
    const std::int32_t above0 = MeasureParam(0, 0, CMeasure::kSpaceAbove);
    const std::int32_t below0 = MeasureParam(0, 0, CMeasure::kSpaceBelow);
    const std::int32_t above1 = MeasureParam(1, 0, CMeasure::kSpaceAbove);
    const std::int32_t below1 = MeasureParam(1, 0, CMeasure::kSpaceBelow);
    const std::int32_t top0 = StaffTop(0);
    const std::int32_t top1 = StaffTop(1);
    const std::int32_t lines1 = Row(1).GetLinesHeight();
    const std::int32_t gap = below0 + above1;
    // There must be room between the staves, or the case that drops staff 2 past staff 1 would
    // expect zeros where there were zeros already.
    ASSERT_GE(gap, 2);

    // A drop between two staves shares the new gap equally: a gap of 1000 moved down 100 gives
    // 1100, so 550 below staff 1 and 550 above staff 2, and a negative gap gives 0 for both. Staff
    // 1's top changes its space above alone. A bottom marker divides its distance from the staff
    // top by four: 1000 gives 250, while 3 gives 0 and is held at the minimum of 2. The last
    // marker counts from the bottom line, and a position above that line gives 0.
    const std::vector<Case> cases = {
        {"staff 2 top down 100", [&] { return std::pair{1281, top1 + 100}; },
         {{{0, CMeasure::kSpaceBelow}, [&](std::int32_t) { return (gap + 100) / 2; }},
          {{1, CMeasure::kSpaceAbove}, [&](std::int32_t) { return (gap + 100) / 2; }}}},
        {"staff 2 top up past staff 1", [&] { return std::pair{1281, top1 - gap - 500}; },
         {{{0, CMeasure::kSpaceBelow}, [](std::int32_t) { return 0; }},
          {{1, CMeasure::kSpaceAbove}, [](std::int32_t) { return 0; }}}},
        {"staff 1 top down 70", [&] { return std::pair{1280, top0 + 70}; },
         {{{0, CMeasure::kSpaceAbove}, [&](std::int32_t) { return above0 + 70; }},
          {{0, CMeasure::kSpaceBelow}, [&](std::int32_t) { return below0; }}}},
        {"staff 2 bottom to 5 spaces of 250", [&] { return std::pair{1537, top1 + 1000}; },
         {{{1, CMeasure::kStaffSpacing}, [](std::int32_t) { return 250; }}}},
        {"staff 2 bottom onto its top", [&] { return std::pair{1537, top1 + 3}; },
         {{{1, CMeasure::kStaffSpacing}, [](std::int32_t) { return 2; }}}},
        {"space below the last staff", [&] { return std::pair{1793, top1 + lines1 + 321}; },
         {{{1, CMeasure::kSpaceBelow}, [](std::int32_t) { return 321; }}}},
        {"space below the last staff above its lines", [&] { return std::pair{1793, top1 + 10}; },
         {{{1, CMeasure::kSpaceBelow}, [](std::int32_t) { return 0; }}}},
    };
    (void)below1;
    for (const Case& c : cases) {
        // The flag is set first so that its clearing by the drop can be seen.
        Score().SetParam(0, true);
        const auto [kind, position] = c.drop();
        std::vector<std::int32_t> before;
        // The old values are stored probe by probe, column 0 then column 1. The loops below walk
        // them with n in this same order, so the three must be changed together.
        for (const auto& [probe, value] : c.expect)
            for (int column : {0, 1})
                before.push_back(MeasureParam(probe.staff, column, probe.kind));
        const std::size_t steps = Steps();
        editor->ApplyRulerMarker(kind, position);
        EXPECT_EQ(Steps(), steps + 1) << c.name;
        EXPECT_EQ(LastStep(), "Change position") << c.name;
        EXPECT_FALSE(Score().GetParam(0)) << c.name;
        std::size_t n = 0;
        for (const auto& [probe, value] : c.expect) {
            // Both columns of the line change; the next line keeps its own.
            for (int column : {0, 1})
                EXPECT_EQ(MeasureParam(probe.staff, column, probe.kind), value(before[n++])) << c.name << column;
            // After the inner loop n - 1 is the old value in column 1. Column 2 belongs to the
            // next line and is expected to hold that same value still, which relies on both lines
            // starting out alike.
            EXPECT_EQ(MeasureParam(probe.staff, 2, probe.kind), before[n - 1]) << c.name;
        }
        // Undo must bring back the recognised-layout flag along with the parameters, so clearing
        // it is part of the same step.
        ASSERT_TRUE(doc.Stack().Undo()) << c.name;
        n = 0;
        for (const auto& [probe, value] : c.expect)
            for (int column : {0, 1})
                EXPECT_EQ(MeasureParam(probe.staff, column, probe.kind), before[n++]) << c.name << " undone";
        EXPECT_TRUE(Score().GetParam(0)) << c.name;
        // The editor takes up the restored score here, since the next case drops at positions
        // measured in the original layout.
        editor->SyncWithScore();
    }
}

// Checks the laid-out page instead of the stored parameters: the staff lands where it was dropped,
// and the line below moves by the same 100.
TEST_F(ScoreEditorRulersTest, DroppedStaffTopMovesTheLinesBelowIt)
{
    const std::int32_t top1 = StaffTop(1);
    const std::int32_t lineBelow = editor->GetCurrentPage()->GetRow(1)->GetTop();
    editor->ApplyRulerMarker(1281, top1 + 100);
    ASSERT_TRUE(editor->ValidateIfStale());
    EXPECT_EQ(StaffTop(1), top1 + 100);
    EXPECT_EQ(editor->GetCurrentPage()->GetRow(1)->GetTop(), lineBelow + 100);
}

TEST_F(ScoreEditorRulersTest, LineTopIndentTitleAndHeaderMarkers)
{
    // A copy, not a reference: the drops below change the layout, while their positions are all
    // worked out from the page as it was at the start.
    const CPageLayout layout = editor->GetCurrentPage()->GetLayout();
    const std::int32_t lineTop = Line().GetTop();
    const std::int32_t title = editor->GetCurrentPage()->GetTitleHeight();
    const std::int32_t header = editor->GetCurrentPage()->GetComposerHeight();

    Score().SetParam(0, true);
    // The stored space is the distance from the line's own top to the drop, here 600. The content
    // top then lies that far below the line top, and both columns of the line carry the value.
    editor->ApplyRulerMarker(1024, lineTop + 600);
    for (int column : {0, 1})
        EXPECT_EQ(Part(0).GetSystemManager()->GetSystem(column)->GetParam(CSystem::kSpaceAbove), 600);
    EXPECT_FALSE(Score().GetParam(0));
    ASSERT_TRUE(editor->ValidateIfStale());
    EXPECT_EQ(Line().GetContentTop(), lineTop + 600);
    // A line top above the line's own top gives no room above it.
    editor->ApplyRulerMarker(1024, lineTop - 50);
    EXPECT_EQ(Part(0).GetSystemManager()->GetSystem(0)->GetParam(CSystem::kSpaceAbove), 0);

    // The name offset is signed and counts from the left margin, so a drop 1200 to the left of it
    // is stored as -1200 and not cut to 0.
    editor->ApplyRulerMarker(768, layout.leftMargin - 1200);
    for (int column : {0, 1})
        EXPECT_EQ(Part(0).GetSystemManager()->GetSystem(column)->GetParam(CSystem::kNameOffset), -1200);
    EXPECT_EQ(LastStep(), "Change position");

    editor->ApplyRulerMarker(2560, layout.topMargin + title + 250);
    EXPECT_EQ(Part(0).GetParam(CPart::kTitleOffset), 250);
    // Counted from the bottom of title and composer together. It may be negative, and the 250 just
    // given to the title does not enter into it.
    editor->ApplyRulerMarker(2816, layout.topMargin + title + header - 40);
    EXPECT_EQ(Part(0).GetParam(CPart::kComposerOffset), -40);

    // An unknown kind changes nothing and leaves no step to undo.
    const std::size_t steps = Steps();
    // Neither 3072 nor 0 matches a marker kind, so no empty step may appear in the undo list.
    editor->ApplyRulerMarker(3072, 500);
    editor->ApplyRulerMarker(0, 500);
    EXPECT_EQ(Steps(), steps);
}

TEST_F(ScoreEditorRulersTest, LeftEdgeKeepsTheColumnBalanceOnlyWithTheOption)
{
    const CPageLayout layout = editor->GetCurrentPage()->GetLayout();
    CSystemManager& grid = *Part(0).GetSystemManager();
    // Unequal columns show whether their balance is kept.
    grid.GetSystem(0)->SetWidth(3000);
    Score().Repaginate();
    editor->InvalidateLayout();
    ASSERT_TRUE(editor->ValidateIfStale());
    const std::int32_t first = grid.GetSystem(0)->GetLaidOutWidth();
    const std::int32_t second = grid.GetSystem(1)->GetLaidOutWidth();
    ASSERT_NE(first, second);

    Score().SetParam(0, true);
    Settings().SetOptionBool(CSystemRespacer::kKeepWidthsOption, true);
    // An indent of 2000 makes the line narrower. With the option on, both columns shrink in
    // proportion, so their ratio stays the same.
    editor->ApplyRulerMarker(256, layout.leftMargin + 2000);
    EXPECT_EQ(grid.GetSystem(0)->GetParam(CSystem::kLeftIndent), 2000);
    EXPECT_EQ(LastStep(), "Change position");
    // The balance is kept: the flag stays.
    EXPECT_TRUE(Score().GetParam(0));
    ASSERT_TRUE(editor->ValidateIfStale());
    const double ratio = static_cast<double>(first) / second;
    // The tolerance allows for widths being whole numbers after the fitting.
    EXPECT_NEAR(static_cast<double>(grid.GetSystem(0)->GetLaidOutWidth()) / grid.GetSystem(1)->GetLaidOutWidth(),
                ratio, 0.01);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(grid.GetSystem(0)->GetParam(CSystem::kLeftIndent), 0);
    editor->SyncWithScore();

    Settings().SetOptionBool(CSystemRespacer::kKeepWidthsOption, false);
    // The right indent counts inwards from the right margin, so a drop 1500 to the left of it
    // gives 1500. With the option off the flag is cleared, while the first column's stored width
    // stays 3000.
    editor->ApplyRulerMarker(512, layout.width - layout.rightMargin - 1500);
    EXPECT_EQ(grid.GetSystem(0)->GetParam(CSystem::kRightIndent), 1500);
    EXPECT_EQ(grid.GetSystem(0)->GetWidth(), 3000);
    EXPECT_FALSE(Score().GetParam(0));
}

TEST_F(ScoreEditorRulersTest, PageMarginMarkersAdjustTheLayoutOfTheCurrentPage)
{
    // The margin markers need centred pages as well as the preview, and the part's single listed
    // layout is the one the drops adjust.
    CentreOnPage();
    view.preview = true;
    const CPageLayout before = editor->GetCurrentPage()->GetLayout();
    Score().SetParam(0, true);
    editor->ApplyRulerMarker(2048, before.topMargin + 100);
    EXPECT_EQ(LastStep(), "Change position");
    EXPECT_FALSE(Score().GetParam(0));
    ASSERT_TRUE(editor->ValidateIfStale());
    EXPECT_EQ(editor->GetCurrentPage()->GetLayout().topMargin, before.topMargin + 100);
    // The drop is stored as a difference from the layout, 100, and the page's effective margin is
    // the old one plus that adjustment.
    EXPECT_EQ(Part(0).GetPageTemplates().Layouts().at(0).topAdjustment, 100);

    // The bottom margin counts up from the page's lower edge, so moving the marker up by 300 makes
    // it 300 larger.
    editor->ApplyRulerMarker(2304, before.height - before.bottomMargin - 300);
    ASSERT_TRUE(editor->ValidateIfStale());
    EXPECT_EQ(editor->GetCurrentPage()->GetLayout().bottomMargin, before.bottomMargin + 300);

    // Both steps undone give the page its margins back.
    ASSERT_TRUE(doc.Stack().Undo());
    // Each margin drop was a step of its own, so two undos are needed before the editor is
    // synchronised and the margins are read again.
    ASSERT_TRUE(doc.Stack().Undo());
    editor->SyncWithScore();
    EXPECT_EQ(editor->GetCurrentPage()->GetLayout().topMargin, before.topMargin);
    EXPECT_EQ(editor->GetCurrentPage()->GetLayout().bottomMargin, before.bottomMargin);
}

}  // namespace
