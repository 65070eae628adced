// Slurs: the curve's points and their normalisation, handle drags, placing above or below, pasting, pieces and
// their curves, and the "slu-" record.

#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "notation/SlurChunk.h"
#include "tests/notation/ArcFixture.h"
#include "undo/ArcOperations.h"

using namespace notationtest;

namespace {

// Heights count 256 to a step. 0x8800000 / 256 is 0x88000, and its low 16 bits are 0x8000 = 32768,
// the step of the bottom line.
constexpr std::int32_t kBottomLine = 0x8800000;

class Slur : public ::testing::Test {
protected:
    ArcDocument doc;
};

TEST_F(Slur, NormalizePointsShapesTheControlHeightsAfterTheEnds)
{
    // Points 0 and 3 hold absolute heights, while the heights of control points 1 and 2 are
    // relative to the begin and the end.
    struct Case {
        std::int32_t a, b, p1, p2;  // P0.y, P3.y and the control heights before
        std::int32_t want1, want2;
    };
    const Case cases[] = {
        // Ends less than three steps apart: three steps by each control point's sign (0 counts as upward).
        {kBottomLine, kBottomLine + 767, -10, 20, -768, 768},
        {kBottomLine + 767, kBottomLine, 5, -5, 768, -768},
        {kBottomLine, kBottomLine, 0, 0, 768, 768},
        // Exactly three steps apart already slopes.
        {kBottomLine, kBottomLine + 768, 10, 10, 576, 375},
        // The end lower than the begin.
        {kBottomLine + 0x1000, kBottomLine, 100, 50, 375, 3072},
        {kBottomLine + 0x1000, kBottomLine, -100, 50, -3072, -375},
        {kBottomLine + 0x1000, kBottomLine, 0, 50, 0, 50},
        // The end higher than the begin.
        {kBottomLine, kBottomLine + 0x1000, 100, -50, 3072, 375},
        {kBottomLine, kBottomLine + 0x1000, -100, 50, -375, -3072},
        {kBottomLine, kBottomLine + 0x1000, 0, 77, 0, 77},
        // A rise of 0x1001 gives 3072.75: truncated toward zero both ways.
        {kBottomLine, kBottomLine + 0x1001, -1, 0, -375, -3072},
    };
    // On a slope the first control point's sign alone picks the side, so 100 and -50 both end up
    // positive. For an upward curve the lower end's control gets 3/4 of the height difference and
    // the higher end's gets 375; for a downward curve it is the higher end's that gets the 3/4.
    // With ends 4096 apart this is 3072, and with ends 768 apart it is 576.
    for (const Case& c : cases) {
        CSlurChunkData* slur = doc.AddSlur(0, 1000, 1, 2000);
        // The x values 7, 111, 222 and 9 differ from each other so that a change or a swap would
        // show: only the control heights may be altered.
        slur->SetPoint(0, 7, c.a);
        slur->SetPoint(1, 111, c.p1);
        slur->SetPoint(2, 222, c.p2);
        slur->SetPoint(3, 9, c.b);
        const std::size_t steps = doc.Stack().GetUndoCount();
        doc.Transaction().Begin(44000);
        EXPECT_TRUE(slur->NormalizePoints(doc.Transaction()));
        doc.Transaction().End();
        EXPECT_EQ(slur->GetPoint(1), (TArcPoint{111, c.want1})) << c.a << ' ' << c.b << ' ' << c.p1;
        EXPECT_EQ(slur->GetPoint(2), (TArcPoint{222, c.want2})) << c.a << ' ' << c.b << ' ' << c.p1;
        EXPECT_EQ(slur->GetPoint(0), (TArcPoint{7, c.a}));
        EXPECT_EQ(slur->GetPoint(3), (TArcPoint{9, c.b}));
        // The distance is part of the condition because with ends closer than three steps a
        // control height of 0 is still changed, to 768. In the flat case an Undo would find no
        // step of this slur, so the loop goes on to the next case.
        if (c.p1 == 0 && std::abs(c.a - c.b) >= 768) {
            EXPECT_EQ(doc.Stack().GetUndoCount(), steps);  // a flat control point on a slope: nothing recorded
            continue;
        }
        ASSERT_TRUE(doc.Stack().Undo());
        EXPECT_EQ(slur->GetPoint(1), (TArcPoint{111, c.p1}));
        EXPECT_EQ(slur->GetPoint(2), (TArcPoint{222, c.p2}));
    }
}

TEST_F(Slur, ControlHandlesStayAtLeastOneStepFromTheirEnds)
{
    CSlurChunkData* slur = doc.AddSlur(0, 1000, 0, 20000);
    doc.Rebuild();
    auto* piece = static_cast<CSlurChunk*>(slur->GetFirstSegment());
    ASSERT_NE(piece, nullptr);
    const std::int32_t p0 = slur->GetPointValue(true);
    // The end is raised four steps above the begin, so a control point measured from the wrong end
    // would give a different height.
    slur->SetPoint(3, slur->GetPoint(3).x, p0 + 0x400);
    const std::int32_t p3 = slur->GetPointValue(false);
    struct Case {
        // The sub index is also the point's number. A height closer than 256 to its end is pushed
        // out to 256 on the same side, and a difference of 0 goes below: p0 - 255 becomes -256 and
        // p0 + 100 becomes 256.
        std::int32_t sub, x, y;  // handle, drag to (x in the measure, word)
        TArcPoint want;
    };
    // Each handle was made at x 500 of a measure at row x 100; the control points start at (600, 375).
    const Case cases[] = {
        {CSlurChunk::kFirstControl, 500, p0, {600, -256}},         // to the begin's height: one step below
        {CSlurChunk::kFirstControl, 500, p0 + 100, {600, 256}},    // just above: one step above
        {CSlurChunk::kFirstControl, 500, p0 - 255, {600, -256}},
        {CSlurChunk::kFirstControl, 500, p0 + 256, {600, 256}},
        {CSlurChunk::kFirstControl, 700, p0 - 900, {800, -900}},
        {CSlurChunk::kFirstControl, -5000, p0 + 900, {0, 900}},    // never left of the begin
        {CSlurChunk::kSecondControl, 500, p3 + 1, {600, 256}},
        {CSlurChunk::kSecondControl, 300, p3 - 10, {800, -256}},
        {CSlurChunk::kSecondControl, 9000, p3 + 2000, {0, 2000}},  // never right of the end
    };
    // The x of the second control point counts leftwards from the end. Dragging from 500 to 300
    // therefore lengthens it from 600 to 800, while dragging the first from 500 to 700 does the
    // same on its side. Past the end both stop at 0.
    for (const Case& c : cases) {
        slur->SetPoint(1, 600, 375);
        slur->SetPoint(2, 600, 375);
        CEditHandle handle;
        handle.x = 600;
        handle.subIndex = c.sub;
        // The handle's x is in the row, but the drag's x is in the measure. The measure's row x of
        // 100 links the two: 600 - 100 = 500 is where the drag starts.
        handle.reserved[CSlurChunk::kMeasureXSlot] = 100;
        const int index = c.sub;
        const TArcPoint old = slur->GetPoint(index);
        doc.Transaction().Begin(44000);
        piece->MoveHandle(handle, c.x, c.y, &doc.Transaction());
        doc.Transaction().End();
        EXPECT_EQ(slur->GetPoint(index), c.want) << c.sub << ' ' << c.x << ' ' << c.y - p0;
        ASSERT_TRUE(doc.Stack().Undo());
        EXPECT_EQ(slur->GetPoint(index), old);
    }
}

TEST_F(Slur, DraggingAnEndHandleSetsItsHeightAndMovesItsMarker)
{
    CSlurChunkData* slur = doc.AddSlur(0, 1000, 0, 20000);
    doc.Rebuild();
    auto* piece = static_cast<CSlurChunk*>(slur->GetFirstSegment());
    const std::int32_t s = doc.At(0).GetParam(CMeasure::kStaffSpacing);
    // Read before any drag, since the moves below are measured from the markers' first places.
    const std::int32_t beginX = static_cast<std::int32_t>(slur->GetBeginMarker()->GetX());
    const std::int32_t endX = static_cast<std::int32_t>(slur->GetEndMarker()->GetX());
    CEditHandle handle;
    handle.subIndex = CSlurChunk::kEndPoint;
    // The handle stands at the marker plus the extension. The drag subtracts this stored offset
    // again, so a drop 900 right of the handle moves the marker by 900 and not by 900 plus the
    // extension.
    handle.reserved[CSlurChunk::kOffsetSlot] = slur->GetEndExtension(s);
    const std::int32_t high = slur->GetPointValue(false) + 1024;
    doc.CheckArcUndoRedo([&] { piece->MoveHandle(handle, endX + slur->GetEndExtension(s) + 900, high, &doc.Transaction()); });
    EXPECT_EQ(slur->GetPointValue(false), high);
    EXPECT_GT(slur->GetEndMarker()->GetPosition(), 20000);
    // The marker keeps a position in its measure and its x follows from that, so the drop point is
    // matched within 2 and not exactly.
    EXPECT_NEAR(slur->GetEndMarker()->GetX(), endX + 900, 2);

    // The begin handle sits 9/16 of the spacing right of its marker: the marker lands that far left of the drop.
    handle.subIndex = CSlurChunk::kBeginPoint;
    // The begin's extension counts leftwards and is negative here: a spacing of 600 gives 600 * 9
    // / -16 = -337, for a curve that starts 337 right of its marker.
    handle.reserved[CSlurChunk::kOffsetSlot] = slur->GetBeginExtension(s);
    doc.CheckArcUndoRedo([&] { piece->MoveHandle(handle, beginX + s * 9 / 16 + 600, high, &doc.Transaction()); });
    EXPECT_EQ(slur->GetPointValue(true), high);
    EXPECT_NEAR(slur->GetBeginMarker()->GetX(), beginX + 600, 2);
}

TEST_F(Slur, MovesOfOnePointInOneStepMergeButTwoPointsStaySeparate)
{
    CSlurChunkData* slur = doc.AddSlur(0, 1000, 1, 2000);
    // The operation is run directly, without a transaction, so that CanMerge can be asked about
    // single moves. A move takes the point's present place as its start when it is constructed.
    COpArcChangePoint first(slur, 1, 10, 20);
    ASSERT_TRUE(first.Execute());
    EXPECT_EQ(slur->GetPoint(1), (TArcPoint{10, 20}));
    EXPECT_TRUE(first.CanMerge(COpArcChangePoint(slur, 1, 30, 40)));  // starts where the first ends
    // Another point of the same slur must not be merged in, or its own old place would be lost to
    // undo.
    EXPECT_FALSE(first.CanMerge(COpArcChangePoint(slur, 2, 30, 40)));
    slur->SetPoint(1, 11, 20);  // the point moved in between: the next move starts elsewhere
    EXPECT_FALSE(first.CanMerge(COpArcChangePoint(slur, 1, 50, 60)));
}

TEST_F(Slur, DraggingAPointTwiceInOneStepUndoesToTheStart)
{
    CSlurChunkData* slur = doc.AddSlur(0, 1000, 1, 2000);
    const TArcPoint start = slur->GetPoint(1);
    doc.CheckArcUndoRedo([&] {
        // Two moves of point 1 and one of point 2 in the same step. Undo has to skip the halfway
        // place (700, 500) and return to the place before the first move.
        slur->ChangePoint(doc.Transaction(), 1, 700, 500);
        slur->ChangePoint(doc.Transaction(), 1, 800, 900);
        slur->ChangePoint(doc.Transaction(), 2, 10, -900);
    });
    EXPECT_EQ(slur->GetPoint(1), (TArcPoint{800, 900}));
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(slur->GetPoint(1), start);
}

TEST_F(Slur, PiecesSpanFromBeginToEndMarkerAndOneCurveRunsThroughThem)
{
    CSlurChunkData* slur = doc.AddSlur(0, 16384, 1, 8192);
    doc.Rebuild();
    ASSERT_EQ(slur->GetSegments().size(), 2u);
    // The piece in measure 0 runs from the begin marker to the right edge of its column, and the
    // next one from 0 to the end marker. Each knows the length that lies outside it, and the two
    // widths together give the x of point 3.
    const CLongChunk* first = slur->GetSegments()[0];
    const CLongChunk* second = slur->GetSegments()[1];
    const std::int32_t beginX = static_cast<std::int32_t>(slur->GetBeginMarker()->GetX());
    const std::int32_t endX = static_cast<std::int32_t>(slur->GetEndMarker()->GetX());
    EXPECT_EQ(first->GetBeginX(), beginX);
    EXPECT_EQ(first->GetEndX(), doc.At(0).GetSystem()->GetWidth());
    EXPECT_EQ(second->GetBeginX(), 0);
    EXPECT_EQ(second->GetEndX(), endX);
    const std::int32_t firstWidth = first->GetEndX() - first->GetBeginX();
    EXPECT_EQ(first->GetLengthAfter(), endX);
    EXPECT_EQ(second->GetLengthBefore(), firstWidth);
    EXPECT_EQ(slur->GetPoint(3).x, firstWidth + endX);

    // Each piece on its own row (row x 0 at its measure): both draw the same curve, each from its own frame.
    const std::int32_t s = 600;
    CLayoutRectPool pool;
    std::vector<std::int32_t> list;
    CLayoutContext context;
    context.pool = &pool;
    context.list = &list;
    context.staffSpacing = s;
    // Built in segment order, so list[0] is the rectangle of the first piece and list[1] that of
    // the second.
    for (CLongChunk* piece : slur->GetSegments())
        piece->BuildLayout(context);
    ASSERT_EQ(list.size(), 2u);
    const CLayoutRect& left = pool[list[0]];
    const CLayoutRect& right = pool[list[1]];
    EXPECT_EQ(left.x1, beginX + s * 9 / 16);  // the curve starts 9/16 of the spacing right of the marker
    EXPECT_EQ(right.x2, endX + s * 9 / 32);
    // Each piece computes the whole curve and not just its own part. The two results differ by the
    // width of the first column, which makes the parts meet across the break.
    const auto a = static_cast<const CSlurChunk*>(first)->ComputeCurve(left, s);
    const auto b = static_cast<const CSlurChunk*>(second)->ComputeCurve(right, s);
    EXPECT_EQ(a[0].x, beginX + s * 9 / 16);
    const std::int32_t width = doc.At(0).GetSystem()->GetWidth();
    EXPECT_EQ(b[0].x, a[0].x - width);  // the second row's part starts outside its piece
    EXPECT_EQ(a[3].x, b[3].x + width);  // the first row's part ends outside its piece
    EXPECT_GT(a[3].x, left.x2);
    EXPECT_LT(b[0].x, right.x1);
    // The first control point is an offset from the begin, in x as well as in height, so both are
    // added to the begin's values.
    EXPECT_EQ(a[1].x, a[0].x + slur->GetPoint(1).x);
    EXPECT_EQ(a[1].word, slur->GetPoint(0).y + slur->GetPoint(1).y);
    // The pool is local while the slur lives in the fixture's document, so the pieces give their
    // rectangles back before the pool goes.
    for (CLongChunk* piece : slur->GetSegments())
        piece->ReleaseLayout();
}

TEST_F(Slur, HandlesSitOnTheCurvesEndsAndControlPointsInPairs)
{
    CSlurChunkData* slur = doc.AddSlur(0, 16384, 1, 8192);
    // Lies within measure 2 and so has a single piece, the case where begin and end handles come
    // from the same piece.
    CSlurChunkData* short_ = doc.AddSlur(2, 1000, 2, 9000);
    doc.Rebuild();
    FakeRow row;
    CLayoutRectPool rects;
    CEditHandlePool handles;
    std::vector<std::int32_t> list;
    CLayoutContext context;
    context.pool = &rects;
    context.list = &list;
    context.row = &row;
    // The row and the context must agree on the spacing, since the offsets expected below are
    // worked out from 600.
    context.staffSpacing = row.GetLineSpacing();
    CLongChunkData::TSegmentList pieces = slur->GetSegments();
    pieces.push_back(short_->GetFirstSegment());
    for (CLongChunk* piece : pieces)
        piece->BuildLayout(context);
    ASSERT_EQ(list.size(), 3u);
    std::vector<std::vector<std::int32_t>> made(3);
    for (std::size_t i = 0; i < 3; ++i)
        pieces[i]->AddHandles(handles, made[i], rects[list[i]]);
    // The first piece carries the begin point and the first control point, the last piece the other two; a slur
    // of one piece carries all four.
    ASSERT_EQ(made[0].size(), 2u);
    ASSERT_EQ(made[1].size(), 2u);
    ASSERT_EQ(made[2].size(), 4u);
    const auto& p = slur->GetPoints();
    const CEditHandle& begin = handles[made[0][0]];
    const CEditHandle& first = handles[made[0][1]];
    EXPECT_EQ(begin.subIndex, CSlurChunk::kBeginPoint);
    EXPECT_EQ(begin.x, rects[list[0]].x1);
    EXPECT_EQ(begin.y, p[0].y);
    EXPECT_EQ(first.subIndex, CSlurChunk::kFirstControl);
    EXPECT_EQ(first.x, begin.x + p[1].x);
    EXPECT_EQ(first.y, p[0].y + p[1].y);
    // Partners are indexes into the handle pool and point at each other: an end point is paired
    // with the control point that hangs on it.
    EXPECT_EQ(begin.partner, made[0][1]);
    EXPECT_EQ(first.partner, made[0][0]);
    // Integer division: 5400 / -16 is -337, and 5400 / 32 at the other end is 168. These are the
    // offsets that MoveHandle takes off again when the handle is dragged.
    EXPECT_EQ(begin.reserved[CSlurChunk::kOffsetSlot], 600 * 9 / -16);
    const CEditHandle& second = handles[made[1][0]];
    const CEditHandle& end = handles[made[1][1]];
    EXPECT_EQ(end.subIndex, CSlurChunk::kEndPoint);
    EXPECT_EQ(end.x, rects[list[1]].x2);
    EXPECT_EQ(end.y, p[3].y);
    EXPECT_EQ(second.subIndex, CSlurChunk::kSecondControl);
    // Measured back from the end, so a larger x of point 2 places the handle further left.
    EXPECT_EQ(second.x, end.x - p[2].x);
    EXPECT_EQ(second.y, p[3].y + p[2].y);
    EXPECT_EQ(end.partner, made[1][0]);
    EXPECT_EQ(end.reserved[CSlurChunk::kOffsetSlot], 600 * 9 / 32);
    EXPECT_EQ(end.flags & 2u, 2u);
    for (CLongChunk* piece : pieces)
        piece->ReleaseLayout();
}

TEST_F(Slur, PlacedBelowItsNotesOneSpaceUnderTheLowestStemBottoms)
{
    // Stands in measure 2, away from the chords added below, so it has no stems to be placed by.
    // The call returns 0 and the step leaves nothing on the undo stack.
    CSlurChunkData* lonely = doc.AddSlur(2, 0, 2, 30000);
    doc.Transaction().Begin(44000);
    EXPECT_EQ(lonely->SetDirection(doc.Transaction(), true), 0);  // no stems: nothing changes
    doc.Transaction().End();
    EXPECT_EQ(doc.Stack().GetUndoCount(), 0u);

    CStemChunk* first = doc.AddChord(0, 4000, {32770, 32774});
    CStemChunk* last = doc.AddChord(1, 4000, {32768});
    CSlurChunkData* slur = doc.AddSlur(0, 2000, 1, 8000);
    doc.Rebuild();
    ASSERT_EQ(slur->GetStems().size(), 2u);
    EXPECT_EQ(slur->GetFirstStem(), first);
    EXPECT_EQ(slur->GetLastStem(), last);
    doc.CheckArcUndoRedo([&] { EXPECT_EQ(slur->SetDirection(doc.Transaction(), true), 1); });
    // 512 is two steps, which is one space. Begin and end are placed separately, each by the event
    // of its own stem, so the slur can slope with the notes.
    EXPECT_EQ(slur->GetPointValue(true), first->GetOwnerEvent()->GetMinStemBottom() - 512);
    EXPECT_EQ(slur->GetPointValue(false), last->GetOwnerEvent()->GetMinStemBottom() - 512);
    // Negative control heights bend the curve downwards, away from the notes; the placing above
    // has to turn them positive again.
    EXPECT_LT(slur->GetPoint(1).y, 0);
    EXPECT_LT(slur->GetPoint(2).y, 0);
    // The slur now lies below, so this also shows that the side can be changed and not just set
    // once.
    doc.Transaction().Begin(44000);
    slur->SetDirection(doc.Transaction(), false);
    doc.Transaction().End();
    EXPECT_EQ(slur->GetPointValue(true), first->GetOwnerEvent()->GetMaxStemTop() + 512);
    EXPECT_GT(slur->GetPoint(1).y, 0);
    EXPECT_GT(slur->GetPoint(2).y, 0);
}

TEST_F(Slur, StemsUnderTheSlurFollowItsVoiceAndLeaveWhenTheyGo)
{
    CStemChunk* upper = doc.AddChord(0, 4000, {32776}, 0);
    // A second stem in the same event but in voice 1, which makes two stems and a single event
    // under the slur.
    auto* lower = new CStemChunk(doc.NewId(), 4, 0);
    ASSERT_TRUE(upper->GetOwnerEvent()->AddVoiceChunk(lower, 1));
    lower->AddNote(doc.NewId(), kOwnStaff | 32768);
    doc.AddChord(0, 30000, {32770});  // after the end marker
    CSlurChunkData* slur = doc.AddSlur(0, 1000, 0, 20000);
    doc.Rebuild();
    // A new slur has voice -1 and takes stems of either voice between its markers. The chord at
    // 30000 lies after the end at 20000 and is left out.
    EXPECT_EQ(slur->GetStems().size(), 2u);
    EXPECT_EQ(slur->CountStemEvents(), 1);
    EXPECT_TRUE(slur->IsFirstStemEvent(upper->GetOwnerEvent()));
    // The choice of stems follows at the next rebuild. The link is kept on both sides, so the
    // upper stem's own list of slurs empties as well.
    slur->SetVoice(1);
    doc.Rebuild();
    ASSERT_EQ(slur->GetStems().size(), 1u);
    EXPECT_EQ(slur->GetFirstStem(), lower);
    EXPECT_EQ(upper->GetSlurs().size(), 0u);
    ASSERT_EQ(lower->GetSlurs().size(), 1u);
    // A stem that goes away leaves the slur.
    upper->GetOwnerEvent()->RemoveVoiceChunk(lower);
    // Once removed from its event the stem belongs to the test, which deletes it. The slur must
    // have dropped its pointer by then, without a further rebuild.
    delete lower;
    EXPECT_TRUE(slur->GetStems().empty());
}

TEST_F(Slur, PasteCopiesShapeAndExtensionAndRefusesAnEndBeforeItsBegin)
{
    doc.AddChord(1, 2000, {32770});
    CSlurChunkData* source = doc.AddSlur(1, 1000, 2, 3000);
    source->SetPoint(1, 321, -654);
    source->SetPoint(2, 123, -456);
    source->SetPoint(0, 0, kBottomLine + 0x300);
    source->SetPoint(3, 0, kBottomLine + 0x500);
    // The second argument switches the extension on, so false here is what IsExtendOff reports as
    // true on the copy.
    source->SetExtendDurationValue(40, false);
    doc.Rebuild();
    ASSERT_EQ(source->GetStems().size(), 1u);

    // The end would land in an earlier measure than the begin, or has no measure: nothing at all is made.
    const auto crossed = [&](const CMeasure* m) { return m == &doc.At(1) ? &doc.At(2) : &doc.At(0); };
    const auto beginOnly = [&](const CMeasure* m) { return m == &doc.At(1) ? &doc.At(0) : nullptr; };
    // Taken over the part and the arcs, so that a marker or slur left behind by a refused paste
    // would show up.
    const std::string before = Snapshot(*doc.part) + doc.Arcs();
    CPasteMap map;
    doc.Transaction().Begin(44000);
    EXPECT_EQ(source->PasteCopy(&doc.Staff(), doc.Transaction(), map, crossed, 0), 0u);
    EXPECT_EQ(source->PasteCopy(&doc.Staff(), doc.Transaction(), map, beginOnly, 0), 0u);
    doc.Transaction().End();
    EXPECT_EQ(Snapshot(*doc.part) + doc.Arcs(), before);
    EXPECT_EQ(doc.Staff().GetSpanningCount(), 1);
    EXPECT_TRUE(map.empty());

    // Pasted one measure earlier over a chord two steps higher: the ends move up by two steps.
    doc.AddChord(0, 2000, {32772});
    // The function maps a source measure to its target: 1 goes to 0 and 2 goes to 1, which keeps
    // the begin before the end.
    const auto earlier = [&](const CMeasure* m) { return &doc.At(m->GetSystem()->GetIndex() - 1); };
    doc.CheckArcUndoRedo([&] { source->PasteCopy(&doc.Staff(), doc.Transaction(), map, earlier, 0); });
    // The source is still spanning object 0; the copy was added after it.
    auto* copy = dynamic_cast<CSlurChunkData*>(doc.Staff().GetSpanning(1));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(map[source->GetId()], copy->GetId());
    EXPECT_EQ(copy->GetBeginMarker()->GetMeasure(), &doc.At(0));
    EXPECT_EQ(copy->GetBeginMarker()->GetPosition(), 1000);
    EXPECT_EQ(copy->GetEndMarker()->GetMeasure(), &doc.At(1));
    // Control points are relative to their ends, so they are copied unchanged. Just the ends take
    // the shift: from 32770 to 32772 is two steps, 2 * 256 = 512.
    EXPECT_EQ(copy->GetPoint(1), (TArcPoint{321, -654}));
    EXPECT_EQ(copy->GetPoint(2), (TArcPoint{123, -456}));
    EXPECT_EQ(copy->GetPointValue(true), kBottomLine + 0x300 + 512);
    EXPECT_EQ(copy->GetPointValue(false), kBottomLine + 0x500 + 512);
    EXPECT_EQ(copy->GetExtendDuration(), 40);
    EXPECT_TRUE(copy->IsExtendOff());
}

TEST_F(Slur, ExtensionStepAndNewSlurDefaults)
{
    const CSlurChunkData fresh(1);
    EXPECT_EQ(fresh.GetVoice(), -1);
    // 0x8800A00 lies 0xA00 = 2560 above the bottom line, which is ten steps, or one space above
    // the top line.
    EXPECT_EQ(fresh.GetPointValue(true), 0x8800A00);
    EXPECT_EQ(fresh.GetPoint(1), (TArcPoint{600, 375}));
    EXPECT_EQ(fresh.GetPoint(2), (TArcPoint{600, 375}));
    // In use means having its markers in measures: a slur made on its own has none, while the one
    // from AddSlur has both.
    EXPECT_FALSE(fresh.IsInUse());

    CSlurChunkData* slur = doc.AddSlur(0, 0, 1, 0);
    EXPECT_TRUE(slur->IsInUse());
    // Set without undo, as the state the step below has to return to. Duration and switch both
    // change in that step and must come back together.
    slur->SetExtendDurationValue(25, true);
    doc.CheckArcUndoRedo([&] { slur->SetExtendDuration(doc.Transaction(), 60, false); });
    EXPECT_EQ(slur->GetExtendDuration(), 60);
    EXPECT_TRUE(slur->IsExtendOff());
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(slur->GetExtendDuration(), 25);
    EXPECT_FALSE(slur->IsExtendOff());
}

TEST_F(Slur, DeletedWithUndoComesBackWithMarkersShapeVoiceAndExtension)
{
    doc.AddChord(1, 4000, {32770}, 1);
    CSlurChunkData* slur = doc.AddSlur(0, 1200, 2, 800);
    // The same voice as the chord in measure 1, so the slur has one stem to find again after it is
    // re-created.
    slur->SetVoice(1);
    slur->SetHidden(true);
    slur->SetPoint(0, 3, kBottomLine + 0x200);
    slur->SetPoint(1, 700, -900);
    slur->SetPoint(2, 500, -1100);
    slur->SetExtendDurationValue(45, false);
    const std::uint32_t id = slur->GetId();
    const std::string before = Snapshot(*doc.part) + doc.Arcs();
    // Deleting by the middle piece removes the whole slur and not just the part in that measure.
    doc.CheckArcUndoRedo([&] { EXPECT_TRUE(slur->GetSegments()[1]->DeleteWithUndo(doc.Transaction())); });
    EXPECT_EQ(doc.Staff().GetSpanningCount(), 0);
    ASSERT_TRUE(doc.Stack().Undo());
    EXPECT_EQ(Snapshot(*doc.part) + doc.Arcs(), before);
    // Undo makes a new object with the old id, so the slur is searched for and the former pointer
    // is not used again.
    const auto* back = dynamic_cast<const CSlurChunkData*>(doc.Staff().FindLongChunkById(id));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetVoice(), 1);
    EXPECT_EQ(back->GetStems().size(), 1u);
    EXPECT_EQ(back->GetExtendDuration(), 45);
    EXPECT_TRUE(back->IsExtendOff());
}

TEST_F(Slur, ASlurThatLostAMarkerIsCleanedUp)
{
    // A complete slur that has to stay, so the final count of 1 shows that the clean-up took
    // nothing but the broken one.
    doc.AddSlur(1, 0, 1, 100);
    // The last of the list, as undo re-creates an object at the end.
    CSlurChunkData* slur = doc.AddSlur(0, 1200, 2, 800);
    CLongChunkEnd* end = slur->GetEndMarker();
    end->DetachFromMeasure(end->GetMeasure(), true, nullptr);
    // Losing one marker is enough to be out of use, yet the slur stays in the staff's list until
    // the clean-up step.
    EXPECT_FALSE(slur->IsInUse());
    doc.CheckArcUndoRedo([&] { doc.Staff().DeleteUnusedSpanningWithUndo(doc.Transaction()); });
    EXPECT_EQ(doc.Staff().GetSpanningCount(), 1);
}

TEST_F(Slur, SlurPiecesTakeTheLegatoToolAndTiePiecesNone)
{
    CSlurChunkData* slur = doc.AddSlur(0, 1200, 1, 800);
    CNoteChunk* from = doc.AddChord(0, 4000, {32770})->GetNote(0);
    CNoteChunk* to = doc.AddChord(1, 4000, {32770})->GetNote(0);
    CTieChunkData* tie = doc.AddTie(from, to);
    doc.Rebuild();
    const CLongChunk* slurPiece = slur->GetFirstSegment();
    const CLongChunk* tiePiece = tie->GetFirstSegment();
    ASSERT_TRUE(slurPiece && tiePiece);
    const CLayoutRect rect;
    // The last field is the answer expected from the slur's piece; the tie's piece refuses each
    // case. Tool 16506 is refused in mode 0x40 but taken in 0x400, and mode 0x10 needs the 0x10000
    // bit as well.
    const struct {
        std::uint32_t mode;
        std::int32_t tool, extra;
        bool slur;
    } cases[] = {{0x40, CSlurChunk::kToolId, 0, true}, {0x40, 0, 0, true},     {0x40, 16506, 0, false},
                 {0x400, 16506, 0, true},              {0x100, 0, 0, true},    {0x10 | 0x10000, 0, 0, true},
                 {0x10, 0, 0, false},                  {0, 0, 1, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(slurPiece->AcceptsTool(c.mode, c.tool, c.extra, rect), c.slur) << c.mode << ' ' << c.tool;
        EXPECT_FALSE(tiePiece->AcceptsTool(c.mode, c.tool, c.extra, rect)) << c.mode << ' ' << c.tool;
    }
    EXPECT_EQ(slurPiece->GetToolId(), 16436);
    EXPECT_EQ(tiePiece->GetToolId(), 0);
}

TEST_F(Slur, CreatedWithUndoAsAnInsertCommandDoes)
{
    CSlurChunkData* slur = nullptr;
    doc.CheckArcUndoRedo([&] { slur = CreateSlurData(doc.Transaction(), &doc.At(0), 500, &doc.At(2), 700); });
    // The pointer set in the lambda is not relied on, since redo re-creates the slur; the staff's
    // list gives the present one.
    slur = dynamic_cast<CSlurChunkData*>(doc.Staff().GetSpanning(0));
    ASSERT_NE(slur, nullptr);
    EXPECT_EQ(slur->GetEndMarker()->GetMeasure(), &doc.At(2));
    // One piece for each of the measures 0, 1 and 2, including the middle one, which holds neither
    // marker.
    EXPECT_EQ(slur->GetSegments().size(), 3u);
    // Without a begin measure nothing is made and the result is null.
    EXPECT_EQ(CreateSlurData(doc.Transaction(), nullptr, 0, &doc.At(0), 0), nullptr);
}

}  // namespace
