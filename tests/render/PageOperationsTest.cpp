// The part's and the score's operations over the pages: placing and drawing the pages that meet a clip, the page
// images kept at the painter's zoom, line ends and staff moves with undo, the staff slots' pool, and the
// staff-change lines of a chord drawn on a neighbouring staff.

#include <gtest/gtest.h>

#include "notation/NoteChunk.h"
#include "notation/StemChunk.h"
#include "notation/VerticalEventChunk.h"
#include "score/Staff.h"
#include "tests/render/PageTestSupport.h"

namespace {

using namespace rendertest;

TEST(StaffSlotPool, AllocatesHighestFirstGrowsByAThousandAndReusesReleased)
{
    CScoreRecordPools pools;
    CStaffSlotPool& pool = pools.staffSlots;
    EXPECT_EQ(pool.Capacity(), 1000) << "the score reserves a thousand";
    // Free slots are handed out from the highest index down, so the first of a thousand is 999.
    // The loop below takes the other 999 and leaves the pool empty.
    EXPECT_EQ(pool.Allocate(), 999);
    for (int i = 1; i < 1000; ++i)
        pool.Allocate();
    EXPECT_EQ(pool.FreeCount(), 0);
    // An empty pool grows instead of failing: the new block has the indices 1000 to 1999 and again
    // starts with its highest.
    EXPECT_EQ(pool.Allocate(), 1999);
    EXPECT_EQ(pool.Capacity(), 2000);
    // Slot 7 was handed out before the pool grew. Its own index and its link to the pool must
    // still be right after the growth.
    EXPECT_EQ(pool[7].index, 7);
    EXPECT_EQ(pool[7].pool, &pool);
    EXPECT_TRUE(pool[1500].IsFree());
    pool[7].y = 55;
    // Release marks the slot as free; together with the call of Free it gives index 7 back exactly
    // once, as the final free count shows.
    pool[7].Release();
    EXPECT_TRUE(pool[7].IsFree());
    pool.Free(7);
    // The index given back last is handed out first, ahead of the 999 slots of the new block that
    // are still free.
    EXPECT_EQ(pool.Allocate(), 7);
    EXPECT_EQ(pool[7].y, 0) << "a reused slot starts empty";
    pool.Free(-1);  // outside the pool: refused
    // Of the new thousand, 1999 is in use; 7 was given back and taken again, and -1 added nothing,
    // so 999 remain.
    EXPECT_EQ(pool.FreeCount(), 999);
    for (const std::int32_t capacity : {pools.rects.Capacity(), pools.handles.Capacity(),
                                        pools.velocityBars.Capacity(), pools.tempoPoints.Capacity()})
        EXPECT_EQ(capacity, 1000);
}

// Starts each test with the part laid out and its pages registered with the painter, ready to
// draw. A test that changes the format, the breaks or the zoom has to lay out or register again.
class PageOperations : public PageTest {
protected:
    // Four columns, one per page.
    void SetUp() override
    {
        PageTest::SetUp();
        // Column 0 begins the first page anyway, so three breaks are enough for four pages.
        for (int k = 1; k < 4; ++k)
            doc->Grid().GetSystem(k)->GetBeginBarline()->SetParam(CBarlineChunk::kParamBreak, CBarlineChunk::kBreakPage);
        UseFormat(Format(40000, 40000));
        doc->part->LayoutSystems();
        // The painter's old layout is cleared before the score registers its pages, so that the
        // page indices on the painter start at 0.
        painter.ResetLayout(1);
        ASSERT_TRUE(doc->Score().RegisterPagesWithPainter(painter));
    }
};

TEST_F(PageOperations, PagesArePlacedOnThePainterAndOnlyThoseInTheClipDraw)
{
    ASSERT_EQ(doc->part->GetPageCount(), 4);
    ASSERT_EQ(painter.GetPageCount(), 4);
    for (int n = 0; n < 4; ++n)
        EXPECT_EQ(doc->part->GetPage(n)->GetPainterIndex(), n);
    const QRect third = painter.GetPageBounds(2);
    painter.BeginPaint(&device, false);
    doc->Score().DrawPages(painter, nullptr, &third);
    painter.EndPaint();
    // Every rectangle, line and text drawn lies on the third page.
    auto drawn = [this] {
        // Collects from the device at each call, so the same lambda serves the drawing with the
        // clip and, after Clear, the one without.
        std::vector<CRecordingDevice::TCall> calls;
        for (const auto kind : {CRecordingDevice::kRectangle, CRecordingDevice::kLine, CRecordingDevice::kText})
            for (const auto& call : device.CallsOf(kind))
                calls.push_back(call);
        return calls;
    };
    // Without this check the loop below would also pass if nothing had been drawn at all.
    ASSERT_FALSE(drawn().empty());
    for (const auto& call : drawn())
        EXPECT_TRUE(call.top >= third.top() && call.top <= third.bottom()) << call.top;
    // Without a clip every page draws.
    device.Clear();
    painter.BeginPaint(&device, false);
    doc->Score().DrawPages(painter, nullptr, nullptr);
    painter.EndPaint();
    // Collects the pages that hold the start of at least one drawn item; all four must turn up.
    std::set<int> pagesDrawn;
    for (const auto& call : drawn())
        for (int n = 0; n < 4; ++n)
            if (painter.GetPageBounds(n).contains(call.left, call.top))
                pagesDrawn.insert(n);
    EXPECT_EQ(pagesDrawn.size(), 4u);
}

TEST_F(PageOperations, PageImagesAreScaledOnceAndKeptUntilTheZoomChanges)
{
    // Page numbers count from 0 here, so the image belongs to the second page.
    doc->part->SetPageImage(1, "scan-that-is-not-there.tif", 0);
    painter.BeginPaint(&device, false);
    doc->Score().DrawPageImages(painter, painter.GetPageBounds(0));
    EXPECT_EQ(doc->part->CountCachedPageImages(), 0) << "page 1 has no image";
    EXPECT_TRUE(device.CallsOf(CRecordingDevice::kImage).empty());
    doc->Score().DrawPageImages(painter, painter.GetPageBounds(1));
    EXPECT_EQ(doc->part->CountCachedPageImages(), 1);
    EXPECT_EQ(device.CallsOf(CRecordingDevice::kImage).size(), 1u);
    // The second drawing adds an image call, making two, but no cache entry: the scaled image is
    // used again.
    doc->Score().DrawPageImages(painter, painter.GetPageBounds(1));
    EXPECT_EQ(doc->part->CountCachedPageImages(), 1);
    EXPECT_EQ(device.CallsOf(CRecordingDevice::kImage).size(), 2u);
    painter.EndPaint();
    painter.SetZoom(50.0);
    painter.ResetLayout(1);
    // The bounds of the pages change with the zoom, so the pages are registered again before their
    // bounds are asked for.
    doc->Score().RegisterPagesWithPainter(painter);
    painter.BeginPaint(&device, false);
    // The page drawn has no image, so nothing refills the cache and the count of 0 shows that the
    // old entry is gone.
    doc->Score().DrawPageImages(painter, painter.GetPageBounds(0));  // another zoom: the cache is dropped
    painter.EndPaint();
    EXPECT_EQ(doc->part->CountCachedPageImages(), 0);
}

TEST_F(PageOperations, RecordedRowsStayTogetherOnANarrowerPageAndUndo)
{
    // One format where two columns fill a row: rows {0,1} and {2,3}, the breaks removed.
    for (int k = 1; k < 4; ++k)
        doc->Grid().GetSystem(k)->GetBeginBarline()->SetParam(CBarlineChunk::kParamBreak, CBarlineChunk::kBreakNone);
    // Two default columns fit with 100 units to spare, a third does not, so the four columns make
    // two rows.
    UseFormat(Format(2 * CSystem::kDefaultWidth + 100, 40000));
    doc->part->LayoutSystems();
    ASSERT_EQ(doc->part->GetPageSystems().GetCount(), 2);
    auto breaks = [this] {
        std::vector<std::int32_t> kinds;
        for (int k = 0; k < 4; ++k)
            kinds.push_back(doc->Grid().GetSystem(k)->GetBeginBarline()->GetBreakKind());
        return kinds;
    };
    const std::vector<std::int32_t> before = breaks();
    doc->Transaction().Begin(44000);
    doc->part->RecordLineEnds(doc->Transaction());
    doc->Transaction().End();
    const std::vector<std::int32_t> after = breaks();
    // Each column that continues a row is marked to join the one before it: columns 1 and 3. The
    // columns that begin a row, 0 and 2, keep 0.
    EXPECT_EQ(after, (std::vector<std::int32_t>{0, CBarlineChunk::kBreakJoin, 0, CBarlineChunk::kBreakJoin}));
    // This page is only as wide as one default column. The joins now outrank the width, so the
    // rows still hold two columns each.
    UseFormat(Format(CSystem::kDefaultWidth, 40000));
    doc->part->LayoutSystems();
    EXPECT_EQ(doc->part->GetPageSystems().GetCount(), 2) << "the rows keep their columns on a narrower page";
    ASSERT_TRUE(doc->Stack().Undo());
    // One Undo restores all four barlines to the state just before the transaction, not to the
    // page breaks of the set-up, which were removed outside it.
    EXPECT_EQ(breaks(), before);
    ASSERT_TRUE(doc->Stack().Redo());
    EXPECT_EQ(breaks(), after);
}

TEST_F(PageOperations, StaffMoveSetsTheSpaceAboveOfEveryRowsFirstMeasureWithUndo)
{
    CStaff* staff = doc->Grid().GetStaff(0);
    doc->Transaction().Begin(44151);
    // Each page holds one row of one column here, so the first measure of every row means the
    // measure of all four columns.
    doc->part->MoveStaffOnPages(doc->Transaction(), staff, 4000);
    doc->Transaction().End();
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(doc->At(k).GetParam(CMeasure::kSpaceAbove), 4000) << "column " << k;
    // The four changes were made in one transaction, so a single Undo takes all of them back.
    ASSERT_TRUE(doc->Stack().Undo());
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(doc->At(k).GetParam(CMeasure::kSpaceAbove), CMeasure::kDefaultSpace) << "column " << k;
    ASSERT_TRUE(doc->Stack().Redo());
    EXPECT_EQ(doc->At(3).GetParam(CMeasure::kSpaceAbove), 4000);
}

// A chord of the lower staff drawn on the staff above, between two chords on its own staff.
class StaffChangeLines : public PageTest {
protected:
    // The three events stand on staff 1, the lower one. The middle stem gets no note here, because
    // Lines() gives it one on the staff under test.
    void SetUp() override
    {
        PageTest::SetUp();
        Reshape(2, 1);
        for (const std::int32_t position : {6000, 14000, 22000}) {
            auto* event = doc->AddEvent(0, position, 1);
            auto* stem = new CStemChunk(doc->NewId(), 4, 0);
            ASSERT_TRUE(event->AddVoiceChunk(stem, 0));
            stems.push_back(stem);
        }
        stems[0]->AddNote(doc->NewId(), 0x88004);
        stems[2]->AddNote(doc->NewId(), 0x88006);
        doc->At(0, 1).UpdateVerticalEvents();
        UseFormat(Format(40000, 40000));
    }
    // The lines drawn for the page, with the middle chord on the given staff.
    std::vector<CRecordingDevice::TCall> Lines(std::int32_t staffPart)
    {
        // Removes the note of an earlier call first, so the middle chord has a single note however
        // often Lines() is used in one test.
        if (stems[1]->GetNoteCount() > 0)
            stems[1]->RemoveNote(stems[1]->GetNote(0));
        // The upper bits name the staff and 0x8002 the position on it, so the same position can be
        // drawn on either staff.
        stems[1]->AddNote(doc->NewId(), staffPart | 0x8002);
        stems[1]->ResortNotes();
        Place();
        device.Clear();
        painter.BeginPaint(&device, false);
        doc->part->GetPage(0)->Draw(painter, nullptr, nullptr);
        painter.EndPaint();
        return device.CallsOf(CRecordingDevice::kLine);
    }
    std::vector<CStemChunk*> stems;
};

TEST_F(StaffChangeLines, ChordOnTheStaffAboveIsJoinedToItsNeighboursOnItsOwnStaff)
{
    // With all chords on their own staff there are no joining lines. This count covers the staff
    // lines, stems and barlines that both drawings share.
    const auto own = Lines(0x80000);
    const auto above = Lines(0x200000);
    ASSERT_EQ(above.size(), own.size() + 2) << "one line to each neighbour";
    // The two new lines slope: they run between the staves, not along a staff line.
    int sloped = 0;
    // Counts lines whose ends differ both in x and in y, which leaves out level staff lines and
    // upright stems.
    for (const auto& line : above)
        sloped += line.top != line.bottom && line.left != line.right ? 1 : 0;
    int slopedOwn = 0;
    for (const auto& line : own)
        slopedOwn += line.top != line.bottom && line.left != line.right ? 1 : 0;
    EXPECT_EQ(sloped, slopedOwn + 2);
}

TEST_F(StaffChangeLines, DocumentOptionMakesTheLinesThick)
{
    auto widest = [](const std::vector<CRecordingDevice::TCall>& lines) {
        int width = 0;
        for (const auto& line : lines)
            if (line.top != line.bottom && line.left != line.right)
                width = std::max(width, line.pen.width);
        return width;
    };
    const int thin = widest(Lines(0x200000));
    SetOption(8248, 1);
    // Lines() lays out and draws again, so the option set just before takes effect in this second
    // drawing.
    const int thick = widest(Lines(0x200000));
    EXPECT_EQ(thick, 2 * thin);
}

}  // namespace
