/*
 * Tests the pooled rectangles and drag handles that link notation objects to the places where they
 * are drawn. Two fakes stand in for the neighbours: an object that records what it is told, and a
 * staff row with simple measure arithmetic. A record is allocated from its pool, given its row and
 * then set or bound to an object, which stores the index; releasing it takes that index out of the
 * object and the row again. The tests follow this path, then hit testing, moving, dragging and
 * drawing, mostly by comparing what the fakes recorded.
 */
#include <algorithm>
#include <map>

#include <gtest/gtest.h>

#include "render/LayoutRect.h"
#include "render/ScorePainter.h"
#include "core/TypeTags.h"

namespace {

// A notation object that keeps its rectangle and handle lists and records the calls it gets.
class FakeChunk : public ILayoutChunk {
public:
    // The defaults give an ordinary object placed in a measure; tests pass another tag or false
    // where the code under test branches on these.
    explicit FakeChunk(std::uint32_t tag = MakeTag("stem"), bool measureChunk = true)
        : m_tag(tag), m_measureChunk(measureChunk)
    {
    }

    void AddLayoutRect(CLayoutRectPool* owner, std::int32_t index) override
    {
        // Only the latest owner is kept, so one fake should have its rectangles in a single pool.
        pool = owner;
        rects.push_back(index);
    }
    std::vector<std::int32_t> GetLayoutRects() const override { return rects; }
    CLayoutRectPool* GetLayoutRectPool() const override { return pool; }
    void DrawLyricsConnections(CScorePainter&, CLayoutRect&, const CLayoutRect* previous,
                               const CLayoutRect* next) override
    {
        connections.emplace_back(previous, next);
    }
    // Erases by value, so an index that is not listed is simply ignored.
    void RemoveLayoutRect(std::int32_t index, bool) override { std::erase(rects, index); }
    void AddHandle(CEditHandlePool*, std::int32_t index) override { handles.push_back(index); }
    void RemoveHandle(std::int32_t index, bool) override { std::erase(handles, index); }
    void AddHandles(CEditHandlePool& pool, std::vector<std::int32_t>& list, CLayoutRect& rect) override
    {
        // Allocation comes first because it may grow the pool; the record is looked up only
        // afterwards. Bind then also lists the index with this object through AddHandle, while the
        // caller's list gets it here.
        const std::int32_t index = pool.Allocate();
        pool[index].Bind(rect.refX, rect.y2, CEditHandle::kVertical, this, 5);
        list.push_back(index);
    }
    void MoveHandle(CEditHandle&, std::int32_t x, std::int32_t y, COperationTransaction*) override { moves.emplace_back(x, y); }
    void Draw(CScorePainter&, CLayoutRect&, std::uint32_t flags, std::int32_t) override { drawnFlags.push_back(flags); }
    bool AcceptsTool(std::uint32_t, std::int32_t toolId, std::int32_t, const CLayoutRect&) const override
    {
        // A single accepted tool lets a test tell a forwarded answer from a fixed one.
        return toolId == 16400;
    }
    // A fixed id that returns as the first part of a handle's key.
    std::uint32_t GetId() const override { return 77; }
    std::uint32_t GetTypeTag() const override { return m_tag; }
    bool IsSelected() const override { return selected; }
    bool IsMarked() const override { return marked; }
    void SetMarked(bool value) override { marked = value; }
    bool IsHidden() const override { return hidden; }
    bool IsShown() const override { return shown; }
    bool IsMeasureChunk() const override { return m_measureChunk; }
    bool IsSpanningSegment() const override { return spanning; }
    // Keeps the sequence of values, not just the last, so a test can see that marks were cleared
    // before they were set.
    void SetMembersMarked(bool value) override { memberMarks.push_back(value); }

    std::vector<std::int32_t> rects;
    std::vector<std::int32_t> handles;
    std::vector<std::pair<std::int32_t, std::int32_t>> moves;
    std::vector<std::uint32_t> drawnFlags;
    std::vector<bool> memberMarks;
    std::vector<std::pair<const CLayoutRect*, const CLayoutRect*>> connections;
    CLayoutRectPool* pool = nullptr;
    bool selected = false;
    bool marked = false;
    bool hidden = false;
    bool shown = true;
    bool spanning = false;

private:
    std::uint32_t m_tag;
    bool m_measureChunk;
};

// A staff row with measures of 1000 page units from its start (row x, as handles and measure look-ups take it),
// its origin at page x 500.
class FakeRow : public ILayoutRow {
public:
    // The key matters only when a painter has to find the staff; the other tests leave it null.
    explicit FakeRow(const CPageStaff* key = nullptr) : m_key(key) {}
    const CPageStaff* GetPainterKey() const override { return m_key; }
    void RemoveRect(std::int32_t index) override { removedRects.push_back(index); }
    void RemoveHandle(std::int32_t index) override { removedHandles.push_back(index); }
    std::int32_t GetLineSpacing() const override { return 360; }
    bool IsHidden() const override { return hidden; }
    std::int32_t GetOriginX() const override { return 500; }
    bool GetOffsetInMeasure(const ILayoutChunk&, std::int32_t x, std::int32_t& offset) const override
    {
        // Row x 1200 becomes 200. There is no range check, so a position left of that measure
        // gives a negative offset.
        offset = x - 1000;  // the object's own measure is the second
        return true;
    }
    bool HitTestMeasure(std::int32_t x, std::int32_t& offset) const override
    {
        // Measure boundaries and the row's start belong to no measure.
        if (x <= 0 || x % 1000 == 0)
            return false;
        offset = x % 1000;
        return true;
    }
    // Records the distance only; no handle is moved.
    void DragSelectedHandles(const CEditHandle&, std::int32_t dx, std::int32_t dy, COperationTransaction*) override
    {
        drags.emplace_back(dx, dy);
    }

    std::vector<std::int32_t> removedRects;
    std::vector<std::int32_t> removedHandles;
    std::vector<std::pair<std::int32_t, std::int32_t>> drags;
    bool hidden = false;

private:
    const CPageStaff* m_key;
};

// A rectangle of the given size from the pool, listed on the row and owned by the object.
CLayoutRect& PlaceRect(CLayoutRectPool& pool, ILayoutRow* row, ILayoutChunk* chunk, std::int32_t size)
{
    // The row is assigned before the object and may be null. Set gives the rectangle to the
    // object, while the fake row is reachable only through the record.
    CLayoutRect& rect = pool[pool.Allocate()];
    rect.staff = row;
    rect.Set(chunk, 0, 0, size, size, 0);
    return rect;
}

}  // namespace

TEST(LayoutRectPool, AllocatesHighestFirstGrowsByAThousandAndReusesReleased)
{
    CLayoutRectPool pool;
    // The reserve sets up indices 0 to 999, and the highest is handed out first.
    pool.Reserve(1000);
    EXPECT_EQ(pool.Capacity(), 1000);
    EXPECT_EQ(pool.Allocate(), 999);
    EXPECT_EQ(pool.Allocate(), 998);
    // Starts at 2 because two indices are already taken; after it all 1000 are in use and the next
    // request must grow the pool.
    for (int i = 2; i < 1000; ++i)
        pool.Allocate();
    EXPECT_EQ(pool.FreeCount(), 0);
    EXPECT_EQ(pool.Allocate(), 1999);
    EXPECT_EQ(pool.Capacity(), 2000);
    // Records keep their pool and index through the growth.
    EXPECT_EQ(pool[5].index, 5);
    EXPECT_EQ(pool[5].pool, &pool);
    // Records added by growth start out free; 1500 has not been handed out.
    EXPECT_TRUE(pool[1500].IsFree());

    // Release empties the record, but the index becomes available again only through Free.
    // Skipping the second step would leave the slot unused.
    pool[17].Release();
    EXPECT_TRUE(pool[17].IsFree());
    pool.Free(17);
    // The index freed last is reused first, ahead of the 999 still free from the growth.
    EXPECT_EQ(pool.Allocate(), 17);
    pool.Free(5000);  // outside the pool: refused
    // 1000 were added and 1999 was taken; 17 went back and out again, and the refused 5000 left no
    // trace.
    EXPECT_EQ(pool.FreeCount(), 999);

    CLayoutRectPool fresh;  // an empty pool grows on its first allocation
    EXPECT_EQ(fresh.Allocate(), 999);
    fresh.Reserve(10);  // below the capacity: nothing
    EXPECT_EQ(fresh.Capacity(), 1000);
}

TEST(LayoutRectPool, HandlePoolsGrowTheSameWay)
{
    CEditHandlePool pool;
    pool.Reserve(1000);
    const std::int32_t first = pool.Allocate();
    EXPECT_EQ(first, 999);
    // -1 means no partner, since 0 is a valid index.
    EXPECT_EQ(pool[first].partner, -1);
    EXPECT_EQ(pool[first].pool, &pool);
}

TEST(LayoutRect, SetNormalisesCornersAndListsTheRectangleWithItsObject)
{
    CLayoutRectPool pool;
    FakeChunk chunk;
    FakeRow row;
    const std::int32_t index = pool.Allocate();
    CLayoutRect& rect = pool[index];
    // Set does not receive the row, so the record is told here; the line spacing and the release
    // below depend on it.
    rect.staff = &row;
    // Both corner pairs are given in reverse order and come back sorted. The last argument, 150,
    // is the reference x and stays as given.
    rect.Set(&chunk, 300, 0x8800800, 100, 0x87FF800, 150);
    EXPECT_EQ(rect.x1, 100);
    EXPECT_EQ(rect.x2, 300);
    EXPECT_EQ(rect.y1, 0x87FF800);
    EXPECT_EQ(rect.y2, 0x8800800);
    EXPECT_EQ(rect.refX, 150);
    EXPECT_EQ(chunk.rects, std::vector<std::int32_t>{index});
    EXPECT_EQ(rect.GetLineSpacing(), 360);
    // The middle of 0x87FF800 and 0x8800800 is 0x8800000, so the two probes lie 0x100 to either
    // side of it.
    EXPECT_TRUE(rect.IsBelowMiddle(0x8800100));
    EXPECT_FALSE(rect.IsBelowMiddle(0x87FFF00));
    // Words reaching from the staff below to the staff above still find their middle.
    CLayoutRect tall;
    tall.y1 = 0x01000000;
    tall.y2 = 0x20FFFF00;
    // The middle here is 0x10FFFF80, well short of the probed lower edge.
    EXPECT_TRUE(tall.IsBelowMiddle(0x20FFFF00));

    EXPECT_TRUE(rect.AcceptsTool(0, 16400, 0));
    EXPECT_FALSE(rect.AcceptsTool(0, 16401, 0));
    rect.SetMarked();
    EXPECT_TRUE(chunk.marked);
    rect.ClearMarked();
    EXPECT_FALSE(chunk.marked);

    // One call has to undo both links, or the object and the row would keep an index that may
    // later belong to another rectangle.
    rect.Release();
    EXPECT_TRUE(chunk.rects.empty());
    EXPECT_EQ(row.removedRects, std::vector<std::int32_t>{index});
    EXPECT_TRUE(rect.IsFree());

    CLayoutRect loose;  // no object, no row
    // Releasing a record without object or row must be harmless, and with no object to ask, the
    // tool is refused.
    loose.Release();
    EXPECT_FALSE(loose.AcceptsTool(0, 16400, 0));
}

TEST(LayoutRect, OverlapsUsesTheOtherRectanglesCentreAndHalfSize)
{
    CLayoutRect a;
    a.x1 = 0, a.x2 = 100, a.y1 = 0, a.y2 = 100;
    CLayoutRect b;
    // The y ranges are the same in all three cases, so x alone decides.
    b.x1 = 140, b.x2 = 200, b.y1 = 0, b.y2 = 100;  // centre 170, half width 30: 170 <= 130? no
    EXPECT_FALSE(a.Overlaps(b));
    b.x1 = 120, b.x2 = 200;  // centre 160, half width 40: 160 <= 140? no
    EXPECT_FALSE(a.Overlaps(b));
    // The rectangles only touch at x 100, and touching counts as overlapping.
    b.x1 = 100, b.x2 = 200;  // centre 150, half width 50: 150 <= 150
    EXPECT_TRUE(a.Overlaps(b));
}

TEST(LayoutRect, DrawAddsTheObjectsStatesAndSkipsHiddenTempoMarksAndUnseenRectangles)
{
    CScorePainter painter;
    CLayoutRectPool pool;
    FakeChunk chunk;
    CLayoutRect& rect = pool[pool.Allocate()];
    rect.Set(&chunk, 0, 0, 100, 100, 0);
    chunk.selected = true;
    chunk.hidden = true;
    rect.Draw(painter, 0x08, nullptr, 0);
    ASSERT_EQ(chunk.drawnFlags.size(), 1u);
    // Selected adds 1 and hidden adds 0x10 to the caller's 0x08, giving 0x19. A hidden object is
    // thus still drawn, with a flag that tells it so.
    EXPECT_EQ(chunk.drawnFlags[0], 0x08u + 1 + 0x10);

    // The view starts at x 5000 and the rectangle ends at 100, so the object gets no second call.
    // A null view, as above, means no clipping.
    const QRect offScreen(QPoint(5000, 0), QPoint(6000, 100));
    rect.Draw(painter, 0, &offScreen, 0);
    EXPECT_EQ(chunk.drawnFlags.size(), 1u);

    FakeChunk tempo(MakeTag("temk"));
    // Not shown is a separate state from hidden: the tempo mark is left out entirely instead of
    // being drawn with a flag.
    tempo.shown = false;
    CLayoutRect& tempoRect = pool[pool.Allocate()];
    tempoRect.Set(&tempo, 0, 0, 100, 100, 0);
    tempoRect.Draw(painter, 0, nullptr, 0);
    EXPECT_TRUE(tempo.drawnFlags.empty());
    EXPECT_FALSE(tempo.rects.empty());  // it keeps its rectangle, so it can still be hit
}

TEST(LayoutRect, BarlinesOnHiddenRowsGetNoHandles)
{
    CLayoutRectPool rects;
    CEditHandlePool handles;
    FakeRow row;
    FakeChunk barline(MakeTag("brln"));
    FakeChunk stem;
    CLayoutRect& barRect = PlaceRect(rects, &row, &barline, 10);
    CLayoutRect& stemRect = PlaceRect(rects, &row, &stem, 10);
    std::vector<std::int32_t> list;
    row.hidden = true;
    // The barline is the exception; the stem on the same hidden row still gets its handle.
    barRect.AddChunkHandles(handles, list);
    EXPECT_TRUE(list.empty());
    stemRect.AddChunkHandles(handles, list);
    EXPECT_EQ(list.size(), 1u);
    row.hidden = false;
    // New handles are appended, so the list grows from the stem's one to two.
    barRect.AddChunkHandles(handles, list);
    EXPECT_EQ(list.size(), 2u);
}

TEST(EditHandle, BindPairReleaseAndKey)
{
    CEditHandlePool pool;
    FakeChunk chunk;
    FakeRow row;
    const std::int32_t a = pool.Allocate();
    const std::int32_t b = pool.Allocate();
    const std::int32_t c = pool.Allocate();
    pool[a].Bind(10, 0x8800400, CEditHandle::kFree, &chunk, 5);
    EXPECT_EQ(chunk.handles, std::vector<std::int32_t>{a});
    // The key is made of the object's id, the handle's kind and its number within the object, none
    // of which depends on the pool index.
    EXPECT_EQ(pool[a].GetKey(), std::make_tuple(77u, CEditHandle::kFree, 5));

    // Pairing writes both records, so one call is enough.
    pool[a].PairWith(b);
    EXPECT_EQ(pool[a].GetPartner(), &pool[b]);
    EXPECT_EQ(pool[b].GetPartner(), &pool[a]);
    // Handle a must lose its link as well; otherwise it would still point to b while b points to
    // c.
    pool[c].PairWith(b);  // b leaves a for c
    EXPECT_EQ(pool[a].GetPartner(), nullptr);
    EXPECT_EQ(pool[b].partner, c);
    EXPECT_EQ(pool[c].partner, b);

    // This handle was not bound, so its row, object and list entry are filled in by hand to give
    // Release something to undo.
    pool[c].staff = &row;
    pool[c].chunk = &chunk;
    chunk.handles.push_back(c);
    pool[c].Release();
    // The surviving partner is unlinked too, so b does not refer to a record that may be reused.
    EXPECT_EQ(pool[b].partner, -1);
    EXPECT_EQ(row.removedHandles, std::vector<std::int32_t>{c});
    EXPECT_EQ(chunk.handles, std::vector<std::int32_t>{a});
}

TEST(EditHandle, HitToleranceIsUnderFourPixelsEachWay)
{
    CEditHandle handle;
    handle.devX = 100;
    handle.devY = 200;
    // At 100 percent the page position is kept, so this point is 3 away in both directions, the
    // largest distance that still hits.
    const CHitPoint inside = CHitPoint::FromPage(103, 197, 100.0);
    EXPECT_TRUE(handle.IsHit(inside.zoomedX, inside.zoomedY));
    // Exactly 4 away on one axis misses even when the other axis matches; the next check does the
    // same for y.
    EXPECT_FALSE(handle.IsHit(104, 200));
    EXPECT_FALSE(handle.IsHit(100, 196));
    const CHitPoint zoomed = CHitPoint::FromPage(207, 399, 50.0);  // 103.5 and 199.5 truncate to 103 and 199
    EXPECT_EQ(zoomed.zoomedX, 103);
    EXPECT_EQ(zoomed.zoomedY, 199);
    EXPECT_TRUE(handle.IsHit(zoomed.zoomedX, zoomed.zoomedY));
}

TEST(EditHandle, MovesGoThroughMeasuresOrStraightToTheObject)
{
    CEditHandlePool pool;
    FakeRow row;
    FakeChunk measureChunk;
    FakeChunk spanning(MakeTag("slu~"), false);
    spanning.spanning = true;

    CEditHandle& own = pool[pool.Allocate()];
    own.Bind(0, 0, CEditHandle::kFree, &measureChunk, 5);
    own.staff = &row;
    // The object lives in a measure, so the row x is turned into an offset from the start of its
    // own measure: 1200 - 1000 = 200.
    own.MoveTo(1200, 0x8800400, nullptr);
    EXPECT_EQ(measureChunk.moves.back(), std::make_pair(200, 0x8800400));

    CEditHandle& free = pool[pool.Allocate()];
    free.Bind(0, 0, CEditHandle::kFree, &measureChunk, 6);
    free.staff = &row;
    // This flag bypasses the conversion, so the same object receives 1700 unchanged.
    free.flags |= CEditHandle::kFreeDrag;
    free.MoveTo(1700, 7, nullptr);
    EXPECT_EQ(measureChunk.moves.back(), std::make_pair(1700, 7)) << "a free handle's object takes the row x";

    CEditHandle& piece = pool[pool.Allocate()];
    piece.Bind(0, 0, CEditHandle::kFree, &spanning, 1);
    piece.staff = &row;
    piece.MoveTo(1200, 9, nullptr);  // inside the second measure
    // A spanning object has no measure of its own, so the one under the point is used: 1200 lies
    // 200 into the second.
    EXPECT_EQ(spanning.moves.back(), std::make_pair(200, 9));
    // The marks of the members are taken off before the move and put back after it.
    EXPECT_EQ(spanning.memberMarks, (std::vector<bool>{false, true}));
    piece.MoveTo(1000, 9, nullptr);  // exactly on a measure boundary: no measure, no move
    piece.MoveTo(0, 9, nullptr);     // exactly on the row's start
    EXPECT_EQ(spanning.moves.size(), 1u);

    // A handle of a selected object drags with the selection through its row, by the distance in the handle's
    // own frame, whether or not the object measures it in a measure.
    measureChunk.selected = true;
    own.x = 100;
    own.y = 50;
    // The row gets differences from the handle's stored position, 130 - 100 and 40 - 50, not the
    // target itself.
    own.DragTo(130, 40, nullptr);
    EXPECT_EQ(row.drags.back(), std::make_pair(30, -10));
    free.x = 2100;
    free.y = 50;
    free.DragTo(2080, 50, nullptr);
    EXPECT_EQ(row.drags.back(), std::make_pair(-20, 0));
    // Without a selection the drag becomes a plain move of this one handle, and 1100 is converted
    // to 100 as before.
    measureChunk.selected = false;
    own.DragTo(1100, 40, nullptr);
    EXPECT_EQ(measureChunk.moves.back(), std::make_pair(100, 40));
}

TEST(LayoutRect, DrawChunkDrawsTheObjectOnEveryRowAndConnectorsOnlyForEvents)
{
    CScorePainter painter;
    // Only the addresses of these two bytes are used, as distinct staff keys; nothing may be read
    // through the pointers.
    char keys[2] = {};
    const auto* key0 = reinterpret_cast<const CPageStaff*>(&keys[0]);
    const auto* key1 = reinterpret_cast<const CPageStaff*>(&keys[1]);
    // The layout is built from the outside in: reset, then the page, then its staves, whose keys
    // must match those of the fake rows.
    painter.ResetLayout(4);
    painter.AddPage(nullptr, 20000, 28000, 0, 0, 0, 0, 0, 0, false);
    painter.AddStaff(0, key0, 0, 0, 5, 360, 600, 1, false, false, true, true, false, {});
    painter.AddStaff(1, key1, 0, 600, 5, 360, 600, 1, false, false, true, true, false, {});
    FakeRow row0(key0);
    FakeRow row1(key1);
    CLayoutRectPool pool;
    FakeChunk slur(MakeTag("slu~"), false);
    CLayoutRect& first = PlaceRect(pool, &row0, &slur, 100);
    CLayoutRect& second = PlaceRect(pool, &row1, &slur, 100);
    painter.SelectStaff(key1);

    // Although called on the first rectangle, this draws the object on both rows. The 0x08 flag is
    // kept only for the row passed in, so row 0 gets 0x1000 alone and row 1 gets 0x1008.
    first.DrawChunk(painter, &row1, 0x08 | 0x1000, 0);
    EXPECT_EQ(slur.drawnFlags, (std::vector<std::uint32_t>{0x1000, 0x1008}));
    EXPECT_EQ(painter.GetCurrentStaff(), key1);  // the earlier staff is selected again
    slur.drawnFlags.clear();
    first.DrawChunk(painter, nullptr, 0, 0);
    // With no row given, both drawings get 0x08, though the caller passed no flags.
    EXPECT_EQ(slur.drawnFlags, (std::vector<std::uint32_t>{0x08, 0x08}));

    // The slur is not an event, so no connector call reaches it even with a neighbour present.
    first.DrawConnector(painter, nullptr, &second);
    EXPECT_TRUE(slur.connections.empty());
    FakeChunk event(MakeTag("vert"));
    // The connector needs no row on the rectangle itself; the neighbours are handed on to the
    // object as given.
    CLayoutRect& lyrics = PlaceRect(pool, nullptr, &event, 100);
    lyrics.DrawConnector(painter, &first, &second);
    ASSERT_EQ(event.connections.size(), 1u);
    EXPECT_EQ(event.connections[0].second, &second);
}
