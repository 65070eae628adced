// The page layout tree: which rows a page takes, what a row's geometry is, which staves a row shows, where the
// page number, title and staff names go, and what hit tests find.

#include <gtest/gtest.h>

#include "notation/ClefChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Staff.h"
#include "tests/render/PageTestSupport.h"

namespace {

using namespace rendertest;

// Reshape(2, 1) makes two staves in one column. Each setting enters the height through its own
// term, so a term counted twice or left out shows up in the sum.
TEST_F(PageTest, RowHeightIsTheStavesWithTheirSpacesAndTheSpaceAroundTheRow)
{
    Reshape(2, 1);
    doc->Grid().GetSystem(0)->SetParam(CSystem::kLineMargin, 100);
    doc->Grid().GetSystem(0)->SetParam(CSystem::kSpaceAbove, 50);
    doc->At(0, 1).SetParam(CMeasure::kStaffSpacing, 400);
    auto row = Row({0});
    // Builds the row's staves from the score's record pools. Tests that hand the row to a page
    // with AddSystem don't call this themselves and still find the staves there.
    row->BuildStaves(doc->Score().GetRecordPools());
    ASSERT_EQ(row->GetStaffCount(), 2);
    // The line margin counts on both sides (2 * 100), the space above once (50). Staff 0 keeps the
    // default height. Staff 1 has its two default spaces and four gaps of 400, since five lines
    // enclose four gaps, so its lines take 1600.
    EXPECT_EQ(row->GetHeight(), 2 * 100 + 50 + kDefaultStaffHeight + (2 * CMeasure::kDefaultSpace + 4 * 400));
}

TEST_F(PageTest, PageTakesARowThatFitsExactlyAndRefusesOneUnitMore)
{
    struct Case {
        std::int32_t room;
        bool accepted;
    };
    // The second row needs exactly kDefaultStaffHeight. The first case leaves just that much below
    // the first row, the second case one unit less, so the comparison in AddSystem has to accept
    // equality.
    for (const Case c : {Case{2 * kDefaultStaffHeight, true}, Case{2 * kDefaultStaffHeight - 1, false}}) {
        CScorePage page(Format(40000, c.room), 0, doc->part);
        auto first = Row({0});
        auto second = Row({1});
        // AddSystem takes the pointer by reference and empties it when the page accepts the row.
        // From then on the row is reached through the page, not through the local variable.
        ASSERT_TRUE(page.AddSystem(first));
        EXPECT_EQ(page.AddSystem(second), c.accepted) << "room " << c.room;
        EXPECT_EQ(page.GetRowCount(), c.accepted ? 2 : 1);
        // A refused row must leave no trace in the page: neither the row count nor the used height
        // may include it.
        EXPECT_EQ(page.GetUsedHeight(), (c.accepted ? 2 : 1) * kDefaultStaffHeight);
        EXPECT_EQ(second == nullptr, c.accepted) << "a refused row stays with the caller";
    }
}

TEST_F(PageTest, PageBreakRowIsRefusedBelowRowsAndTakenByAnEmptyPage)
{
    // The break sits on the begin barline of column 1, so it concerns the row that starts with
    // that column, not the row before it.
    doc->Grid().GetSystem(1)->GetBeginBarline()->SetParam(CBarlineChunk::kParamBreak, CBarlineChunk::kBreakPage);
    // There is room for ten rows, so the refusal below can come only from the page break and not
    // from the height.
    CScorePage full(Format(40000, 10 * kDefaultStaffHeight), 0, doc->part);
    auto first = Row({0});
    auto broken = Row({1});
    ASSERT_TRUE(full.AddSystem(first));
    // The refusal leaves `broken` with the caller, which lets the same row be offered to the next
    // page. That page has no row yet, so the break is already satisfied and must not refuse the
    // row again; otherwise it would fit on no page.
    EXPECT_FALSE(full.AddSystem(broken));
    CScorePage empty(Format(40000, 10 * kDefaultStaffHeight), 1, doc->part);
    EXPECT_TRUE(empty.AddSystem(broken));
    EXPECT_EQ(empty.GetRow(0)->GetFirstSystem(), doc->Grid().GetSystem(1));
    // Taking a row also sets its link back to the page.
    EXPECT_EQ(empty.GetRow(0)->GetPage(), &empty);
}

TEST_F(PageTest, RowTallerThanThePageShrinksItsSpacesInProportion)
{
    // 1000 too high for a page of one staff: the spaces (2286 each, 4572 together) keep 3572 / 4572 of themselves,
    // so the row fits instead of keeping its spaces or losing them all.
    CScorePage page(Format(40000, kDefaultStaffHeight - 1000), 0, doc->part);
    // Here the row is the page's first. Unlike the second row in the exact-fit test, it is not
    // refused for being too high but made smaller.
    auto row = Row({0});
    ASSERT_TRUE(page.AddSystem(row));
    const CPageStaff* staff = page.GetRow(0)->GetStaff(0);
    // The lines keep their height and only the spaces give way: 2286 * 3572 / 4572 = 1786 for
    // each, together 3572, which is the 1000 units less that the page requires.
    EXPECT_EQ(staff->GetSpaceAbove(), 2286 * 3572 / 4572);
    EXPECT_EQ(staff->GetSpaceBelow(), 2286 * 3572 / 4572);
    EXPECT_LE(page.GetRow(0)->GetHeight(), page.GetPrintableHeight());
    EXPECT_GT(staff->GetSpaceAbove(), 0);
}

TEST_F(PageTest, RowSpreadsItsWidthOverTheColumnsByTheirBaseWidths)
{
    // The base widths serve as weights of 1 to 3, not as final widths.
    doc->Grid().GetSystem(0)->SetWidth(1000);
    doc->Grid().GetSystem(1)->SetWidth(3000);
    doc->Grid().GetSystem(0)->SetParam(CSystem::kLeftIndent, 500);
    // Both indents are set on column 0 although the row ends with column 1: the row reads its
    // right indent from its first column too.
    doc->Grid().GetSystem(0)->SetParam(CSystem::kRightIndent, 300);
    auto row = Row({0, 1});
    // Setting the row's width shares it out and writes the result into the grid's columns. The
    // content is 10000 - 500 - 300 = 9200; a quarter of it, 2300, goes to column 0 and three
    // quarters, 6900, to column 1.
    row->SetWidth(10000);
    EXPECT_EQ(row->GetContentWidth(), 9200);
    EXPECT_EQ(doc->Grid().GetSystem(0)->GetLaidOutWidth(), 2300);
    EXPECT_EQ(doc->Grid().GetSystem(1)->GetLaidOutWidth(), 6900);
    // The laid out width is kept apart from the base width. If it replaced the base, laying out
    // again would start from changed proportions.
    EXPECT_EQ(doc->Grid().GetSystem(0)->GetWidth(), 1000) << "the base width stays";
}

TEST_F(PageTest, ColumnBeginAreasHoldClefKeyAndTimeAndGiveTheLeftIndents)
{
    doc->AddClef(0, 0, CClefChunk::kTreble);
    doc->AddKey(0, 2, 1);
    auto row = Row({0, 1});
    CScorePage page(Format(40000, 40000), 0, doc->part);
    // The page lays out the begin areas while it takes the row, so the columns are read from the
    // page's row afterwards; `row` is empty by then.
    ASSERT_TRUE(page.AddSystem(row));
    const auto& columns = page.GetRow(0)->GetColumns();
    const std::int32_t s = CMeasure::kDefaultStaffSpacing;
    // The ends are running positions from the column's left edge, each area starting where the one
    // before it ends. The bar takes half a space and the clef three and a half, so the clef area
    // ends four spaces in.
    EXPECT_EQ(columns[0].barEnd, s / 2);
    EXPECT_EQ(columns[0].clefEnd, s / 2 + s * 7 / 2);
    EXPECT_GT(columns[0].keyEnd, columns[0].clefEnd) << "the first column shows the key signature";
    // An area with nothing to show has no width: its end equals the end of the area before it. In
    // column 1 the bar, clef and key areas therefore all end at half a space.
    EXPECT_EQ(columns[1].clefEnd, s / 2) << "a later column shows no clef in its begin area";
    EXPECT_EQ(columns[1].keyEnd, columns[1].clefEnd) << "the key signature does not start again";
    // The start of the content is also written to the grid's column as its left indent, so the
    // row's columns and the grid must agree after the layout.
    EXPECT_EQ(doc->Grid().GetSystem(0)->GetColumnLeftIndent(), columns[0].contentStart);
    EXPECT_EQ(doc->Grid().GetSystem(1)->GetColumnLeftIndent(), columns[1].contentStart);
}

TEST_F(PageTest, LastColumnOfThePartKeepsItsRightIndent)
{
    CSystem* last = doc->Grid().GetSystem(3);
    // The 777 is a marker. If LayoutColumnEnd worked out a right indent for the part's last column
    // as well, the marker would be overwritten.
    last->SetColumnIndents(0, 777);
    // Column 3 is the last of the part's four columns, and this row ends with it, so no column
    // follows whose signs would need an end area.
    auto row = Row({2, 3});
    row->BuildStaves(doc->Score().GetRecordPools());
    row->LayoutColumnEnd();
    EXPECT_EQ(row->GetColumns().back().endArea, 0);
    EXPECT_EQ(last->GetColumnRightIndent(), 777);
}

// The pages are built once and the options changed afterwards, so the text has to be worked out
// from the current options at each call. Value 0 numbers all pages, 1 leaves out the first and 2
// numbers none.
TEST_F(PageTest, PageNumberFollowsTheDocumentOptions)
{
    SetOption(CScorePage::kNumberPagesOption, 1);
    SetOption(CScorePage::kNumberAlignOption, 2);
    // The second constructor argument is the page index counted from 0; the printed number is one
    // higher, so index 1 reads "2".
    CScorePage first(Format(40000, 40000), 0, doc->part);
    CScorePage second(Format(40000, 40000), 1, doc->part);
    // Both output pointers may be null when the caller wants the text alone.
    EXPECT_EQ(first.GetPageNumberText(nullptr, nullptr), "");
    EXPECT_EQ(second.GetPageNumberText(nullptr, nullptr), "2");
    SetOption(CScorePage::kNumberPagesOption, 0);
    EXPECT_EQ(first.GetPageNumberText(nullptr, nullptr), "1");
    SetOption(CScorePage::kNumberPagesOption, 2);
    EXPECT_EQ(second.GetPageNumberText(nullptr, nullptr), "");

    // Alignment 3: right on a page of side code 2, left on every other.
    SetOption(CScorePage::kNumberPagesOption, 0);
    SetOption(CScorePage::kNumberAlignOption, 3);
    // The side code is the third argument of Format. The page index stays 0 in each case, so a
    // change of alignment can come only from the side code.
    for (const std::int32_t side : {1, 2, 3, 5}) {
        CScorePage page(Format(40000, 40000, side), 0, doc->part);
        int alignment = 0;
        page.GetPageNumberText(&alignment, nullptr);
        // The alignment comes back as 1 for right and -1 for left. Codes 3 and 5 show that the
        // test is for the value 2 itself and not for a bit or for odd and even.
        EXPECT_EQ(alignment, side == 2 ? 1 : -1) << "side code " << side;
    }
}

TEST_F(PageTest, PageNumberIsDrawnOnlyOnThePagesChosen)
{
    // The break before column 2 gives two pages, with columns 0 and 1 on the first.
    doc->Grid().GetSystem(2)->GetBeginBarline()->SetParam(CBarlineChunk::kParamBreak, CBarlineChunk::kBreakPage);
    UseFormat(Format(100000, 40000));
    // How often the page's number appears among the texts drawn on page n with option 8244 at `pages`.
    auto numbersDrawn = [this](int n, std::int32_t pages) {
        SetOption(CScorePage::kNumberPagesOption, pages);
        // Lays the part out again after the option has changed, and only then clears the device,
        // so that the count covers this one drawing.
        Place();
        device.Clear();
        painter.BeginPaint(&device, false);
        doc->part->GetPage(n)->Draw(painter, nullptr, nullptr);
        painter.EndPaint();
        const QString number = QString::number(n + 1);
        int count = 0;
        for (const auto& call : device.CallsOf(CRecordingDevice::kText))
            count += call.text == number ? 1 : 0;
        return count;
    };
    // The comma expression runs Place() before the page count is read; without a layout there
    // would be no pages to count.
    ASSERT_EQ((Place(), doc->part->GetPageCount()), 2);
    // Option 2 numbers no page, so these counts are the baseline of equal texts from elsewhere on
    // the page. The checks below compare with the baseline instead of expecting 0 or 1.
    const int firstWithout = numbersDrawn(0, 2);  // measure numbers may read the same
    const int secondWithout = numbersDrawn(1, 2);
    EXPECT_EQ(numbersDrawn(0, 1), firstWithout) << "no number on the first page";
    EXPECT_EQ(numbersDrawn(1, 1), secondWithout + 1) << "'2' on the second page";
    EXPECT_EQ(numbersDrawn(0, 0), firstWithout + 1) << "option 0 numbers every page";
}

TEST_F(PageTest, TitleNamesThePartOnlyWhenTheScoreHasSeveralParts)
{
    doc->Score().SetTitle("Suite");
    doc->part->SetName("Violin");
    CScorePage page(Format(40000, 40000), 0, doc->part);
    EXPECT_EQ(page.GetTitleText(), "Suite");
    // The page was built while the score had one part. The title changes without a new page, so
    // the number of parts is looked up when the text is asked for.
    doc->AddPart(1, 1);
    EXPECT_EQ(page.GetTitleText(), "Suite - Violin");
    // An empty part name also drops the separator, so that no dangling " - " follows the score's
    // title.
    doc->part->SetName("");
    EXPECT_EQ(page.GetTitleText(), "Suite");
}

TEST_F(PageTest, RowWithEveryMeasureHiddenShowsTheFirstMainStaff)
{
    Reshape(3, 1);
    // Staff 0 becomes an ossia, which makes staff 1 the first main staff. A fallback that simply
    // took the first staff would pick the wrong one here.
    doc->Grid().GetStaff(0)->SetOssiaKind(CStaff::kOssiaAbove);
    for (int s = 0; s < 3; ++s)
        doc->At(0, s).SetVisible(false);
    auto row = Row({0});
    // With no visible measure the row would have no staff at all, so BuildStaves falls back to one
    // main staff.
    row->BuildStaves(doc->Score().GetRecordPools());
    ASSERT_EQ(row->GetStaffCount(), 1);
    EXPECT_EQ(row->GetStaff(0)->GetStaff(), doc->Grid().GetStaff(1));
    // IsShownInLayout is the outcome of the layout and not the user's setting: measure (0, 1) is
    // still set invisible, yet it counts as shown because its staff was chosen as the fallback.
    EXPECT_FALSE(doc->At(0, 0).IsShownInLayout());
    EXPECT_TRUE(doc->At(0, 1).IsShownInLayout());
}

TEST_F(PageTest, PointOnTheFifthLineHitsTheStaffAndOneStepAboveMisses)
{
    UseFormat(Format(40000, 40000));
    Place();
    CScorePage& page = *doc->part->GetPage(0);
    page.Draw(painter, nullptr, nullptr);  // drawing gives the staff rows their right ends
    CPageStaff* staff = page.GetRow(0)->GetStaff(0);
    const CPainterStaff* geometry = painter.FindStaffGeometry(staff);
    ASSERT_NE(geometry, nullptr);
    // A point 100 units right of the staff's origin lies within the staff's width, so the results
    // below depend on the vertical position alone.
    const std::int32_t x = staff->GetOriginX() + 100;
    CHitPoint onTop{x, geometry->top, x, geometry->top};
    // One step is half a staff space. The top line itself still hits and so does the bottom line:
    // both edges belong to the staff.
    CHitPoint above{x, geometry->top - geometry->spacing / 2, x, geometry->top - geometry->spacing / 2};
    CHitPoint onBottom{x, geometry->Bottom(), x, geometry->Bottom()};
    CPageStaff* hit = nullptr;
    CPageSystem* row = nullptr;
    EXPECT_TRUE(page.HitTest(onTop, painter, &hit, &row));
    EXPECT_EQ(hit, staff);
    EXPECT_EQ(row, page.GetRow(0));
    EXPECT_TRUE(page.HitTest(onBottom, painter, &hit, &row));
    EXPECT_FALSE(page.HitTest(above, painter, &hit, &row));
    // The nearest staff is found even when none is hit.
    EXPECT_TRUE(page.FindNearest(above, painter, &hit, &row));
    EXPECT_EQ(hit, staff);
}

// The slots cover the staves of the grid, hidden ones included, so a slot's index is the staff's
// index even where the row shows fewer staves.
TEST_F(PageTest, HiddenStaffGetsASlotBetweenItsShownNeighboursByIndex)
{
    Reshape(4, 1);
    doc->At(0, 1).SetVisible(false);
    doc->At(0, 2).SetVisible(false);
    UseFormat(Format(40000, 40000));
    Place();
    const auto staffSlots = doc->part->GetPage(0)->GetRow(0)->GetStaffSlots();
    ASSERT_EQ(staffSlots.size(), 4u);
    // The distance between the two shown staves adds up to one default staff height, because staff
    // 0 and staff 3 between them contribute one set of lines, one space below and one space above.
    const std::int32_t last = kDefaultStaffHeight;  // staff 0's lines and space below, staff 3's space above
    EXPECT_EQ(staffSlots[0]->y, 0);
    EXPECT_EQ(staffSlots[3]->y, last);
    // Two hidden staves split the distance into three steps. The step is divided first and then
    // multiplied; for a distance of 101 it would be 33 and the second slot would stand at 66,
    // where 101 * 2 / 3 would give 67.
    EXPECT_EQ(staffSlots[1]->y, last / 3);
    EXPECT_EQ(staffSlots[2]->y, last / 3 * 2);
    // A hidden staff's slot has a position but no staff row, so code that uses the slots has to
    // check `row` for null.
    EXPECT_EQ(staffSlots[1]->row, nullptr);
    EXPECT_NE(staffSlots[3]->row, nullptr);
}

TEST_F(PageTest, StaffSlotsGoBackToThePoolWhenThePartIsLaidOutAgain)
{
    UseFormat(Format(40000, 40000));
    Place();
    // The count is taken after the first layout, when the slots are in use. If the second layout
    // took new slots without giving the old ones back, fewer would be free.
    const std::int32_t free = doc->Score().GetRecordPools().staffSlots.FreeCount();
    Place();
    EXPECT_EQ(doc->Score().GetRecordPools().staffSlots.FreeCount(), free);
}

TEST_F(PageTest, StaffNamesOnlyOnTheFirstRowOfTheFirstPageWithOption1)
{
    doc->Grid().GetStaff(0)->SetName("Flute");
    doc->Grid().GetStaff(0)->SetAbbreviation("Fl.");
    // A break before columns 1, 2 and 3 puts each column on a page of its own, so page 1 starts
    // with a row that is not the part's first.
    for (int k = 1; k < 4; ++k)
        doc->Grid().GetSystem(k)->GetBeginBarline()->SetParam(CBarlineChunk::kParamBreak, CBarlineChunk::kBreakPage);
    UseFormat(Format(40000, 40000));
    struct Case {
        std::int32_t option;
        QString firstPage;
        QString laterPage;
    };
    // The cases cover the first page and a later one: option 1 names the staff on the first page
    // only, 0 uses the abbreviation later, 2 the staff's number, and 3 shows nothing.
    for (const Case& c : {Case{1, "Flute", ""}, Case{0, "Flute", "Fl."}, Case{2, "Flute", "1."}, Case{3, "", ""}}) {
        SetOption(CPageSystem::kStaffNamesOption, c.option);
        Place();
        ASSERT_EQ(doc->part->GetPageCount(), 4);
        // Matching texts are joined, so a name drawn twice would read "FluteFlute" and fail, as
        // would a name and an abbreviation drawn together.
        QString drawn[2];
        for (int n = 0; n < 2; ++n) {
            device.Clear();
            painter.BeginPaint(&device, false);
            doc->part->GetPage(n)->Draw(painter, nullptr, nullptr);
            painter.EndPaint();
            for (const auto& call : device.CallsOf(CRecordingDevice::kText))
                if (call.text == "Flute" || call.text == "Fl." || call.text == "1.")
                    drawn[n] += call.text;
        }
        EXPECT_EQ(drawn[0], c.firstPage) << "option " << c.option;
        EXPECT_EQ(drawn[1], c.laterPage) << "option " << c.option;
    }
}

TEST_F(PageTest, HitTestFindsTheSmallestEnclosingRectangleWhateverTheBuildingOrder)
{
    // The vertical event's rectangle spans the whole height; the clef at the same place is smaller.
    CVerticalEventChunk* event = doc->AddEvent(0, 8000);
    CClefChunk* clef = doc->AddClef(0, 8000, CClefChunk::kBass);
    UseFormat(Format(40000, 40000));
    Place();
    CPageStaff* staff = doc->part->GetPage(0)->GetRow(0)->GetStaff(0);
    // The rectangles must be built before HitTestRect can find anything; they refer to the columns
    // of the row the staff stands in.
    staff->BuildLayout(doc->part->GetPage(0)->GetRow(0)->GetColumns(), false);
    // The chunk's x is relative to the staff, so the origin is added to get the x that the hit
    // test expects; 10 more moves the point off the rectangle's left edge.
    const auto x = static_cast<std::int32_t>(clef->GetX()) + staff->GetOriginX() + 10;
    // Mode 0x1100: both the clef (select mode) and the event (nudge mode) take the click.
    CLayoutRect* hit = staff->HitTestRect(x, 0x88004, 0x1100, 0, 0);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->chunk, clef);
    // Far above the staff only the event's rectangle holds the point.
    hit = staff->HitTestRect(x, 0x88040, 0x1100, 0, 0);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->chunk, event);
    // The main list is sorted by area, smallest first.
    const CLayoutRectPool& pool = doc->Score().GetRecordPools().rects;
    std::int64_t previous = 0;
    // The staff holds indices into the score's shared rectangle pool and not the rectangles
    // themselves.
    for (std::int32_t index : staff->GetMainRects()) {
        const CLayoutRect& rect = pool[index];
        // Each side is capped at 65535, so an area can reach 65535 * 65535 = 4294836225. That is
        // too large for 32 signed bits, hence the cast before the multiplication.
        const std::int64_t area = static_cast<std::int64_t>(std::min(rect.y2 - rect.y1, 65535)) *
                                  std::min(rect.x2 - rect.x1, 65535);
        EXPECT_GE(area, previous);
        previous = area;
    }
}

// A row with lyrics has the handle of its lyric line: vertical, at row x 0 and the row's lyrics position, bound to
// the event of the first lyrics. Dragged down three half spaces it moves the lyric line there (the position of the
// row's first measure) in one step, the event staying where it was; Undo and Redo follow. A row without lyrics has
// no such handle.
TEST_F(PageTest, TheLyricLineHasAHandleThatMovesIt)
{
    CVerticalEventChunk* event = doc->AddEvent(0, 8000);
    UseFormat(Format(40000, 40000));
    // Lays everything out anew at each call, so the handle reflects the event's lyrics at that
    // moment. The handle is looked up by its key: the event's id, the direction and the kind of
    // handle.
    const auto lyricHandle = [&]() -> CEditHandle* {
        Place();
        CPageSystem& row = *doc->part->GetPage(0)->GetRow(0);
        CPageStaff* staff = row.GetStaff(0);
        staff->BuildLayout(row.GetColumns(), false);
        staff->BuildHandles();
        return staff->FindHandleByKey({event->GetId(), CEditHandle::kVertical, CChunk::kLyricLineHandle});
    };
    EXPECT_EQ(lyricHandle(), nullptr) << "no lyrics, no handle";

    event->SetLyric(CLyricEntry("la", ' ', 0), 0);
    CEditHandle* handle = lyricHandle();
    ASSERT_NE(handle, nullptr);
    CPageStaff* staff = doc->part->GetPage(0)->GetRow(0)->GetStaff(0);
    const std::int32_t before = staff->GetLyricsPosition();
    EXPECT_EQ(handle->x, 0);
    EXPECT_EQ(handle->y, before);
    const std::int32_t position = event->GetPosition();
    // Steps are compared with this count, so steps from the set-up don't matter.
    const std::size_t steps = doc->Stack().GetUndoCount();

    doc->Transaction().Begin(44090);
    // Heights on the staff grow upwards, so dragging down lowers the value: three half spaces of
    // 256 are 768 units. The change goes through the open transaction, which is what makes it
    // undoable.
    handle->DragTo(handle->x, before - 3 * 256, &doc->Transaction());
    doc->Transaction().End();
    EXPECT_EQ(doc->At(0).GetParam(CMeasure::kLyricsPosition), before - 3 * 256);
    // The staff reports the new position without another layout, so it follows the first measure's
    // parameter directly.
    EXPECT_EQ(staff->GetLyricsPosition(), before - 3 * 256);
    EXPECT_EQ(event->GetPosition(), position) << "the event stays";
    EXPECT_EQ(doc->Stack().GetUndoCount(), steps + 1);
    ASSERT_TRUE(doc->Stack().Undo());
    EXPECT_EQ(doc->At(0).GetParam(CMeasure::kLyricsPosition), before);
    ASSERT_TRUE(doc->Stack().Redo());
    EXPECT_EQ(doc->At(0).GetParam(CMeasure::kLyricsPosition), before - 3 * 256);
}

TEST_F(PageTest, LyricsGetRectanglesUnlessTheDocumentHidesThem)
{
    CVerticalEventChunk* event = doc->AddEvent(0, 8000);
    event->SetLyric(CLyricEntry("la", ' ', 0), 0);
    doc->AddEvent(0, 16000);  // no lyrics: no rectangle
    UseFormat(Format(40000, 40000));
    // Both values run through the same document, so the rectangles of the first pass must also be
    // gone after the layout with the option set.
    for (const std::int32_t option : {0, 1}) {
        SetOption(CPageStaff::kHideLyricsOption, option);
        Place();
        CPageSystem& row = *doc->part->GetPage(0)->GetRow(0);
        CPageStaff* staff = row.GetStaff(0);
        staff->BuildLayout(row.GetColumns(), false);
        ASSERT_EQ(staff->GetLyricsRects().size(), option == 0 ? 1u : 0u) << "option " << option;
        if (option == 0) {
            // As with the main list, the entry is an index into the score's pool.
            const CLayoutRect& rect = doc->Score().GetRecordPools().rects[staff->GetLyricsRects()[0]];
            EXPECT_EQ(rect.chunk, event);
            EXPECT_EQ(rect.flags & CLayoutRect::kLyrics, CLayoutRect::kLyrics);
            EXPECT_EQ(rect.y2, staff->GetLyricsPosition());
            // The lyrics are drawn with the row.
            device.Clear();
            painter.BeginPaint(&device, false);
            doc->part->GetPage(0)->Draw(painter, nullptr, nullptr);
            painter.EndPaint();
            bool drawn = false;
            for (const auto& call : device.CallsOf(CRecordingDevice::kText))
                drawn = drawn || call.text == "la";
            EXPECT_TRUE(drawn);
        }
    }
}

TEST_F(PageTest, BracketGroupWhoseFirstStaffIsHiddenStartsAtTheFirstShownStaff)
{
    Reshape(3, 1);
    const std::uint32_t member = CPageStaff::kBracketGroup;
    // These flags belong to the grid's staff and stay as they are. BuildStaves derives the group
    // flags of each row from them, according to which staves the row shows.
    doc->Grid().GetStaff(0)->SetConnectionFlags(member | CPageStaff::kBracketStart);
    doc->Grid().GetStaff(1)->SetConnectionFlags(member);
    doc->Grid().GetStaff(2)->SetConnectionFlags(member | CPageStaff::kBracketEnd);
    doc->At(0, 0).SetVisible(false);
    auto row = Row({0});
    row->BuildStaves(doc->Score().GetRecordPools());
    ASSERT_EQ(row->GetStaffCount(), 2);
    // The row's staff 0 is the grid's staff 1, which carries no start flag itself; it takes over
    // the start from the hidden staff 0. The end stays with the row's last staff.
    EXPECT_TRUE(row->GetStaff(0)->GetGroupFlags() & CPageStaff::kBracketStart);
    EXPECT_FALSE(row->GetStaff(0)->GetGroupFlags() & CPageStaff::kBracketEnd);
    EXPECT_TRUE(row->GetStaff(1)->GetGroupFlags() & CPageStaff::kBracketEnd);
    EXPECT_FALSE(row->GetStaff(1)->GetGroupFlags() & CPageStaff::kBracketStart);
    // None of the three staves was given this flag, so it comes from the building of the row.
    EXPECT_TRUE(row->GetStaff(0)->GetGroupFlags() & CPageStaff::kBarlineGroup) << "every row is a barline member";
}

TEST_F(PageTest, PointOnAMeasureBoundaryBelongsToNoMeasureUnlessClamped)
{
    UseFormat(Format(40000, 40000));
    for (int k = 0; k < 4; ++k)
        doc->Grid().GetSystem(k)->SetWidth(10000);
    Place();
    const CPageStaff& staff = *doc->part->GetPage(0)->GetRow(0)->GetStaff(0);
    // The laid out width is used and not the 10000 set above, because the row shares its width out
    // again.
    const std::int32_t w = doc->Grid().GetSystem(0)->GetLaidOutWidth();
    std::int32_t offset = -1;
    EXPECT_EQ(staff.FindMeasureAt(w / 2, offset, false), &doc->At(0));
    EXPECT_EQ(offset, w / 2);
    // Both edges of a measure are exclusive: x = w belongs neither to the measure ending there nor
    // to the one starting there, and x = 0 is outside the first.
    EXPECT_EQ(staff.FindMeasureAt(w, offset, false), nullptr);
    EXPECT_EQ(staff.FindMeasureAt(0, offset, false), nullptr);
    // Clamping does not choose the neighbour of an inner boundary: x = w goes to the last measure,
    // while an x left of the row goes to the first.
    EXPECT_EQ(staff.FindMeasureAt(w, offset, true), &doc->At(3));
    EXPECT_EQ(staff.FindMeasureAt(-5, offset, true), &doc->At(0));
    // The offset is not clamped with the measure; it stays relative to the measure's start and can
    // be negative.
    EXPECT_EQ(offset, -5);
}

TEST_F(PageTest, PartLooksUpItsPagesAndRows)
{
    doc->Grid().GetSystem(2)->GetBeginBarline()->SetParam(CBarlineChunk::kParamBreak, CBarlineChunk::kBreakPage);
    UseFormat(Format(100000, 40000));
    // The pages and rows exist after the layout alone; these lookups need no painter.
    doc->part->LayoutSystems();
    ASSERT_EQ(doc->part->GetPageCount(), 2);
    CScorePage* first = doc->part->GetPage(0);
    CScorePage* second = doc->part->GetPage(1);
    EXPECT_EQ(doc->part->GetNextPage(first), second);
    EXPECT_EQ(doc->part->GetNextPage(second), nullptr);
    EXPECT_EQ(doc->part->GetPrevPage(second), first);
    EXPECT_TRUE(first->IsFirstPage());
    EXPECT_FALSE(second->IsFirstPage());
    EXPECT_EQ(doc->part->GetPage(2), nullptr);
    const CPageSystemList& rows = doc->part->GetPageSystems();
    ASSERT_EQ(rows.GetCount(), 2);
    // Column 3 is the second column of its row and column 1 the second of its own, so the lookups
    // must search through a row's columns and not only compare its first.
    EXPECT_EQ(rows.FindBySystemIndex(3), second->GetRow(0));
    EXPECT_EQ(rows.FindBySystem(doc->Grid().GetSystem(1)), first->GetRow(0));
    // The flag decides whether the search goes on to the neighbouring page. Without it the page's
    // last row has no next one, and the result is null.
    EXPECT_EQ(first->GetNextSystem(first->GetRow(0), true), second->GetRow(0));
    EXPECT_EQ(first->GetNextSystem(first->GetRow(0), false), nullptr);
    EXPECT_EQ(second->GetPrevSystem(second->GetRow(0), true), first->GetRow(0));
    EXPECT_EQ(second->GetRow(0)->GetTop(), 1000);
}

// A dotted quarter's dot stands right of its head, three quarters of a space past the stem, whatever the zoom: the
// chord places its dots (and marks) in page units from the stem's page x, with the staff's spacing in page units.
TEST_F(PageTest, AugmentationDotsStandRightOfTheHeadAtEveryZoom)
{
    CVerticalEventChunk* event = doc->AddEvent(0, 8000);
    auto* stem = new CStemChunk(doc->NewId(), 4, 1);
    ASSERT_TRUE(event->AddVoiceChunk(stem, 0));
    stem->AddNote(doc->NewId(), kStaffPartOwn | 32769);  // the lowest space: the stem goes up, the head left of it
    // Brings the measure's events up to date after the note was added, before anything is laid
    // out.
    doc->At(0).UpdateVerticalEvents();
    UseFormat(Format(40000, 40000));
    const QString dot(QChar(0xE1E7)), head(QChar(0xE0A4));
    for (const double zoom : {100.0, CScorePainter::PrinterZoom(300, 300), CScorePainter::PrinterZoom(600, 600), 300.0}) {
        SCOPED_TRACE(zoom);
        doc->part->LayoutSystems();
        painter.SetZoom(zoom);
        // Placement on the painter depends on the zoom, so after SetZoom the painter's layout is
        // reset and the page placed again before it draws.
        painter.ResetLayout(1);
        doc->part->GetPage(0)->PlaceOnPainter(painter);
        device.Clear();
        painter.BeginPaint(&device, false);
        doc->part->GetPage(0)->Draw(painter, nullptr, nullptr);
        painter.EndPaint();
        std::vector<int> dots, heads;
        for (const auto& call : device.CallsOf(CRecordingDevice::kText)) {
            if (call.text == dot)
                dots.push_back(call.left);
            if (call.text == head)
                heads.push_back(call.left);
        }
        // Exactly one dot and one head make sure that the two positions compared belong to the
        // same note.
        ASSERT_EQ(dots.size(), 1u);
        ASSERT_EQ(heads.size(), 1u);
        // The head is about 1.2 spaces wide and ends at the stem; the dot's centre stands 0.75 spaces past it.
        const double spaces = (dots[0] - heads[0]) / (painter.GetStaffSpacing() * 1.0);
        // The expected distance is about 1.2 + 0.75 = 1.95 spaces to the dot's centre and a little
        // less to its left edge. The limits leave room for whole-pixel rounding at small zooms.
        EXPECT_GT(spaces, 1.6);
        EXPECT_LT(spaces, 2.4);
    }
}

}  // namespace
