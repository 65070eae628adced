// The pieces of tempo and dynamics change lines and hairpins on a staff row: their layout rectangles, the hairpin's
// edit handles, and what they draw through the painter.

#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "notation/AccelerandoChunk.h"
#include "notation/CrescendoChunk.h"
#include "notation/HairpinChunk.h"
#include "notation/LongChunkDataFactory.h"
#include "notation/LongChunkEnd.h"
#include "tests/notation/NotationFixture.h"
#include "tests/notation/SpacingRow.h"
#include "tests/render/RenderTestSupport.h"

using namespace notationtest;

namespace {

// Divisible by 8, so the 9/8 overhang used below is a whole 405 with nothing lost to integer
// division.
constexpr std::int32_t kSpacing = 360;


// The part of an edit handle that the tests compare. The defaulted equality lets a whole list be
// checked in one EXPECT_EQ, order included.
struct HandleSeen {
    std::int32_t x;
    std::int32_t y;
    // In the values expected below, 1 goes with the start and 2 with the end; 4 is added on the
    // point and 8 on an open corner, with 16 for the corner at base plus opening and 32 for the
    // one at base minus opening. So 25 = 1 + 8 + 16 and 42 = 2 + 8 + 32.
    std::int32_t subIndex;
    std::int32_t offset;
    bool operator==(const HandleSeen&) const = default;
};

class ChangeLineDrawing : public rendertest::DrawingTest {
protected:
    // One staff with three columns, so AddObject can take a `last` of at most 2.
    ChangeLineDrawing() : doc(1, 3) {}


    // An object of `tag` and `kind` from column 0 at 0 to column `last` at 32768, with its pieces; each piece is
    // placed as if its column were 10000 wide, the first starting at 2000 and the last ending at 6000.
    CLongChunkData* AddObject(std::uint32_t tag, std::int32_t kind, int last)
    {
        const std::uint32_t id = doc.NewId();
        EXPECT_TRUE(CreateLongChunkData(doc.Grid().GetStaff(0), tag, id, kind));
        CLongChunkData* data = doc.Grid().GetStaff(0)->FindLongChunkById(id);
        for (const auto& [column, position, end] : {std::tuple{0, 0, '['}, std::tuple{last, 32768, ']'}}) {
            // Swaps the tag's last character for the bracket: "dyn-" gives "dyn[" for the start
            // and "dyn]" for the end.
            auto* marker = new CLongChunkEnd((tag & 0xFFFFFF00u) | static_cast<std::uint8_t>(end), doc.NewId());
            marker->SetPosition(position);
            doc.At(column).AddChunk(marker);
            EXPECT_TRUE(data->AttachEnd(marker));
        }
        // Needs both markers attached, since the pieces run from the start's column to the end's,
        // one for each column crossed.
        data->BuildSegments(&doc.Score().GetIdCounter());
        const auto& pieces = data->GetSegments();
        EXPECT_EQ(pieces.size(), static_cast<std::size_t>(last + 1));
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // With one piece the span is 2000 to 6000; with two they are 2000 to 10000 and 0 to
            // 6000.
            const std::int32_t begin = i == 0 ? 2000 : 0;
            const std::int32_t end = i + 1 == pieces.size() ? 6000 : 10000;
            pieces[i]->SetSpan(begin, end);
        }
        // Forward pass: each piece learns the summed width of the pieces before it. With two
        // pieces the widths are 8000 and 6000, so they get 0 and 8000.
        std::int32_t before = 0;
        for (CLongChunk* piece : pieces) {
            const std::int32_t width = piece->GetEndX() - piece->GetBeginX();
            piece->SetLengths(before, 0);
            before += width;
        }
        // Backward pass for the width that follows each piece, 6000 and 0 with two pieces.
        // SetLengths takes both numbers, so the value from the first pass has to be handed in
        // again.
        std::int32_t after = 0;
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
            (*it)->SetLengths((*it)->GetLengthBefore(), after);
            after += (*it)->GetEndX() - (*it)->GetBeginX();
        }
        return data;
    }
    // Lays the piece out in a column starting at x = 1000 and answers its rectangle.
    CLayoutRect& LayOut(CLongChunk& piece)
    {
        CLayoutContext context;
        context.pool = &pool;
        context.row = &row;
        context.x = 1000;
        context.staffSpacing = kSpacing;
        context.list = &rects;
        piece.BuildLayout(context);
        EXPECT_EQ(piece.GetLayoutRects().size(), 1u);
        // The reference points into the pool. Tests hold one while laying out another piece, so
        // they rely on the pool leaving its rectangles in place.
        return pool[piece.GetLayoutRects().front()];
    }
    std::vector<HandleSeen> Handles(CLongChunk& piece, CLayoutRect& rect)
    {
        std::vector<std::int32_t> list;
        piece.AddHandles(handles, list, rect);
        std::vector<HandleSeen> seen;
        for (std::int32_t index : list) {
            const CEditHandle& handle = handles[index];
            EXPECT_EQ(handle.kind, CHarpinChunk::kHandleKind);
            EXPECT_TRUE(handle.flags & 2);
            seen.push_back({handle.x, handle.y, handle.subIndex, handle.reserved[0]});
        }
        return seen;
    }

    // The pools outlive the document, whose pieces give their rectangles and handles back when they go.
    SpacingRow row{kSpacing};
    CLayoutRectPool pool;
    CEditHandlePool handles;
    std::vector<std::int32_t> rects;
    NotationDocument doc;
};

}  // namespace

TEST_F(ChangeLineDrawing, DecrescendoWedgeOverTwoRowsHasItsOpenEndFirstAndItsPointLast)
{
    auto* wedge = static_cast<CHairpinChunkData*>(AddObject(MakeTag("dyn-"), CDynamicsChunkData::kDecrescendo, 1));
    // Differs from the default of 512, so the corners checked below must come from this value.
    wedge->SetOpening(400);
    const std::int32_t base = CHairpinChunkData::kDefaultBasePitch;
    const std::int32_t overhang = kSpacing * 9 / 8;
    CLongChunk& first = *wedge->GetSegments()[0];
    CLongChunk& last = *wedge->GetSegments()[1];

    CLayoutRect& a = LayOut(first);
    EXPECT_EQ((std::vector<std::int32_t>{a.x1, a.x2, a.refX}), (std::vector<std::int32_t>{3000, 11000, 3000}));
    EXPECT_EQ(std::min(a.y1, a.y2), base - 400);
    EXPECT_EQ(std::max(a.y1, a.y2), base + 400);
    CLayoutRect& b = LayOut(last);
    EXPECT_EQ(b.x2, 7000 + overhang) << "the last piece reaches 9/8 of a spacing past its marker";

    EXPECT_EQ(Handles(first, a), (std::vector<HandleSeen>{{3000, base + 400, 25, 0}, {3000, base - 400, 41, 0}}));
    // The point stands at 7000 + 405 = 7405, and the handle carries the 405 as its offset from the
    // marker.
    EXPECT_EQ(Handles(last, b), (std::vector<HandleSeen>{{7000 + overhang, base, 6, overhang}}));

    // Each piece draws its part of one wedge: from the whole wedge's start to its end.
    Begin();
    a.Draw(painter, 0, nullptr, 0);
    b.Draw(painter, 0, nullptr, 0);
    const auto drawn = device.CallsOf(CRecordingDevice::kPolyline);
    device.Clear();
    painter.PushColour(0, -1, 0);
    // The first four arguments are wedge start, piece start, piece end and wedge end. Seen from
    // the first piece the wedge runs from 3000 to 17405, from the second from -7000 to 7405: 14405
    // wide both times, so the two parts have the same slope.
    painter.DrawHairpin(3000, 3000, 11000, 11000 + 6000 + overhang, false, base + 400, base - 400);
    painter.DrawHairpin(1000 - 8000, 1000, 7000 + overhang, 7000 + overhang, false, base + 400, base - 400);
    painter.PopAll(1);
    const auto expected = device.CallsOf(CRecordingDevice::kPolyline);
    ASSERT_EQ(drawn.size(), 2u);
    ASSERT_EQ(expected.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(drawn[i].points, expected[i].points) << i;
}

TEST_F(ChangeLineDrawing, OneMeasureCrescendoWedgeHasAllThreeHandles)
{
    auto* wedge = static_cast<CHairpinChunkData*>(AddObject(MakeTag("dyn-"), CDynamicsChunkData::kCrescendo, 0));
    const std::int32_t base = CHairpinChunkData::kDefaultBasePitch;
    const std::int32_t overhang = kSpacing * 9 / 8;
    CLongChunk& only = *wedge->GetSegments()[0];
    CLayoutRect& rect = LayOut(only);
    // A crescendo starts at its point, so the order is turned round from the decrescendo: the
    // point first, then the open corners at base plus and minus the default opening of 512.
    EXPECT_EQ(Handles(only, rect), (std::vector<HandleSeen>{{3000, base, 5, 0},
                                                            {7000 + overhang, base + 512, 26, overhang},
                                                            {7000 + overhang, base - 512, 42, overhang}}));
}

TEST_F(ChangeLineDrawing, LinesWriteTheirWordOnlyOnTheFirstPiece)
{
    Begin();
    for (const std::uint32_t tag : {MakeTag("acc-"), MakeTag("cre-")}) {
        SCOPED_TRACE(TagToString(tag));
        CLongChunkData* line = AddObject(tag, 2, 1);
        const std::int32_t word = CCrescendoChunkData::kDefaultBasePitch;
        CLayoutRect& a = LayOut(*line->GetSegments()[0]);
        CLayoutRect& b = LayOut(*line->GetSegments()[1]);
        EXPECT_EQ((std::vector<std::int32_t>{a.x1, a.x2, std::min(a.y1, a.y2), std::max(a.y1, a.y2)}),
                  (std::vector<std::int32_t>{3000, 11000, word - 256, word + 512}));
        EXPECT_EQ(b.x2, 7000 + kSpacing * 9 / 8);
        a.Draw(painter, 0, nullptr, 0);
        EXPECT_EQ(device.CallsOf(CRecordingDevice::kText).size(), 1u) << "the word";
        device.Clear();
        b.Draw(painter, 0x1000, nullptr, 0);  // with the dashed line shown
        EXPECT_TRUE(device.CallsOf(CRecordingDevice::kText).empty());
        EXPECT_EQ(device.CallsOf(CRecordingDevice::kPolyline).size(), 1u) << "the dashes and the hook";
        device.Clear();
        b.Draw(painter, 0, nullptr, 0);
        EXPECT_TRUE(device.CallsOf(CRecordingDevice::kPolyline).empty()) << "no dashed line unless shown";
        device.Clear();
    }
}

TEST_F(ChangeLineDrawing, PiecesShareTheSelectionOfTheirObject)
{
    // Three pieces, so selecting the middle one and deselecting the last shows that either reaches
    // the whole object.
    CLongChunkData* line = AddObject(MakeTag("cre-"), 1, 2);
    CLongChunk& middle = *line->GetSegments()[1];
    middle.Select();
    EXPECT_TRUE(line->IsSelected());
    for (const CLongChunk* piece : line->GetSegments())
        EXPECT_TRUE(piece->IsSelected());
    line->GetSegments()[2]->Deselect();
    EXPECT_FALSE(line->IsSelected());
    EXPECT_FALSE(middle.IsSelected());
}

TEST_F(ChangeLineDrawing, WordsFromAFileAtTheEdgesOfTheirRangeStayInRange)
{
    auto* wedge = static_cast<CHairpinChunkData*>(AddObject(MakeTag("dyn-"), CDynamicsChunkData::kCrescendo, 0));
    auto* line = AddObject(MakeTag("cre-"), CDynamicsChunkData::kCrescendo, 0);
    constexpr std::int32_t kHighest = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t kLowest = std::numeric_limits<std::int32_t>::min();
    Begin();
    // The pairs push base plus opening above the 32-bit range and base minus opening below it;
    // with the lowest opening even a plain negation would not fit.
    for (const auto& [pitch, opening] : {std::pair{kHighest, kHighest}, std::pair{kLowest, kHighest},
                                         std::pair{kLowest, kLowest}}) {
        SCOPED_TRACE(testing::Message() << pitch << ' ' << opening);
        wedge->SetBasePitch(pitch);
        wedge->SetOpening(opening);
        line->SetBasePitch(pitch);
        EXPECT_GE(wedge->GetUpperWord(), kLowest);
        CLayoutRect& a = LayOut(*wedge->GetSegments()[0]);
        CLayoutRect& b = LayOut(*line->GetSegments()[0]);
        EXPECT_EQ(Handles(*wedge->GetSegments()[0], a).size(), 3u);
        EXPECT_LE(a.y1, a.y2);
        EXPECT_LE(b.y1, b.y2);
        a.Draw(painter, 0, nullptr, 0);
        // Passing 0x1000 shows the dashed line, so its coordinates are worked out at these pitches
        // as well.
        b.Draw(painter, 0x1000, nullptr, 0);
        // Each round lays the same pieces out again and LayOut expects exactly one rectangle, so
        // the old ones are given back first.
        wedge->GetSegments()[0]->ReleaseLayout();
        line->GetSegments()[0]->ReleaseLayout();
    }
}
