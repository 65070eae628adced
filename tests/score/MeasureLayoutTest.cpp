// The layout and drawing hooks of a measure: which signatures and chunks take layout rectangles at a line start
// and inside a line, hidden chunks, barline rectangles, and the background drawn for the screen and for print.

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "notation/BarlineChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "render/LayoutRect.h"
#include "tests/notation/MarkFixture.h"
#include "tests/render/RenderTestSupport.h"

using namespace notationtest;

namespace {

const CMeasure::TLayoutOffsets kOffsets{0, 100, 900, 1500, 300, 2000, 1200, 2400};

// Lays out one measure into two lists and answers, per list, the tag and flags of each rectangle.
struct LaidOut {
    std::vector<std::int32_t> signatures;
    std::vector<std::int32_t> chunks;
    CLayoutRectPool pool;

    // The chunks give their rectangles back before the pool goes (the document outlives this layout).
    ~LaidOut()
    {
        for (const auto* list : {&signatures, &chunks}) {
            for (std::int32_t index : *list) {
                if (auto* chunk = dynamic_cast<CChunk*>(pool[index].chunk))
                    chunk->ReleaseLayout();
            }
        }
    }

    void Run(CMeasure& measure, bool withSignatures, bool endOfLine, std::uint32_t viewFlags = 0)
    {
        CLayoutContext context;
        context.pool = &pool;
        context.staffSpacing = 609;
        context.headWidth = 685;
        context.viewFlags = viewFlags;
        measure.BuildLayout(context, 5000, &signatures, &chunks, withSignatures, endOfLine, kOffsets);
    }
    // Rectangles of `list` whose object has the tag: their flags.
    std::vector<std::uint32_t> Of(const std::vector<std::int32_t>& list, const char (&tag)[5])
    {
        std::vector<std::uint32_t> flags;
        for (std::int32_t index : list) {
            const CLayoutRect& rect = pool[index];
            if (rect.chunk && rect.chunk->GetTypeTag() == MakeTag(tag))
                flags.push_back(rect.flags);
        }
        return flags;
    }
    std::int32_t FirstX(const std::vector<std::int32_t>& list, const char (&tag)[5])
    {
        for (std::int32_t index : list) {
            if (pool[index].chunk && pool[index].chunk->GetTypeTag() == MakeTag(tag))
                return pool[index].x1;
        }
        return -1;
    }
};

TEST(MeasureLayout, CarriedClefOnlyAtALineStart)
{
    MarkDocument doc;
    doc.AddClef(0, 0, CClefChunk::kBass);
    LaidOut start;
    start.Run(doc.At(1), true, false);
    ASSERT_EQ(start.Of(start.signatures, "clef").size(), 1u);
    EXPECT_EQ(start.Of(start.signatures, "clef")[0], CLayoutContext::kLineStart | CMeasure::kCarriedClefRect);
    EXPECT_EQ(start.FirstX(start.signatures, "clef"), 5000 + kOffsets[1]);
    EXPECT_EQ(doc.At(1).GetDrawnX(), 5000);

    LaidOut inside;
    inside.Run(doc.At(1), false, false);
    EXPECT_TRUE(inside.Of(inside.signatures, "clef").empty());
    EXPECT_TRUE(inside.Of(inside.chunks, "clef").empty());
}

TEST(MeasureLayout, OwnStartClefIsLaidOutOnceAtALineStart)
{
    MarkDocument doc;
    doc.AddClef(0, 0, CClefChunk::kBass);
    LaidOut start;
    start.Run(doc.At(0), true, false);
    EXPECT_EQ(start.Of(start.signatures, "clef"), std::vector<std::uint32_t>{CLayoutContext::kLineStart});
    EXPECT_TRUE(start.Of(start.chunks, "clef").empty()) << "drawn by the line start already";
    // Inside a line the clef at the measure's start is a clef change of its own.
    LaidOut inside;
    inside.Run(doc.At(0), false, false);
    EXPECT_EQ(inside.Of(inside.chunks, "clef").size(), 1u);
}

TEST(MeasureLayout, AContinuingKeyOnlyWithSignatures)
{
    MarkDocument doc;
    doc.AddKey(0, 3, CKeySignatureChunk::kSharps);
    struct Case {
        int column;
        bool withSignatures;
        std::size_t keys;
    };
    const Case cases[] = {{0, false, 1}, {0, true, 1}, {1, false, 0}, {1, true, 1}};
    for (const Case& c : cases) {
        LaidOut layout;
        layout.Run(doc.At(c.column), c.withSignatures, false);
        EXPECT_EQ(layout.Of(layout.signatures, "kysg").size(), c.keys) << c.column << ' ' << c.withSignatures;
    }
}

TEST(MeasureLayout, TimeSignatureWhereItStartsAndCourtesySignaturesAtTheLineEnd)
{
    MarkDocument doc;
    CTimeSignatureChunk* first = doc.Grid().NewTimeSignature(doc.NewId(), doc.Grid().GetSystem(0));
    CTimeSignatureChunk* second = doc.Grid().NewTimeSignature(doc.NewId(), doc.Grid().GetSystem(1));
    doc.Grid().LinkTimeSignatures();
    first->SetValues(4, 4, false);
    second->SetValues(3, 4, true);
    doc.AddKey(1, 2, CKeySignatureChunk::kFlats)->SetValues(2, CKeySignatureChunk::kFlats, 1);
    LaidOut start;
    start.Run(doc.At(0), true, false);
    EXPECT_EQ(start.Of(start.signatures, "tmsg").size(), 1u);
    EXPECT_EQ(start.FirstX(start.signatures, "tmsg"), 5000 + kOffsets[3]);

    LaidOut end;
    end.Run(doc.At(0), false, true);
    // Its own signature (it starts here) and the courtesy 3/4 of the next column, and the next key.
    EXPECT_EQ(end.Of(end.signatures, "tmsg").size(), 2u);
    EXPECT_EQ(end.Of(end.signatures, "kysg").size(), 1u);
    const std::int32_t right = 5000 + doc.Grid().GetSystem(0)->GetWidth();
    EXPECT_EQ(end.FirstX(end.signatures, "kysg"), right - kOffsets[7]);

    // Without the courtesy flags nothing is laid out at the line end.
    second->SetValues(3, 4, false);
    doc.At(1).GetKeySignature()->SetValues(2, CKeySignatureChunk::kFlats, 0);
    LaidOut plain;
    plain.Run(doc.At(0), false, true);
    EXPECT_EQ(plain.Of(plain.signatures, "tmsg").size(), 1u);
    EXPECT_TRUE(plain.Of(plain.signatures, "kysg").empty());
}

TEST(MeasureLayout, HiddenChunksTakeNoLayoutOutsideHiddenSymbolsMode)
{
    MarkDocument doc;
    doc.AddRest(0, 3000);
    doc.AddRest(0, 9000);
    doc.At(0).GetChunks()[0]->SetHidden(true);
    LaidOut normal;
    normal.Run(doc.At(0), false, false);
    EXPECT_EQ(normal.Of(normal.chunks, "vert").size(), 1u);
    LaidOut shown;
    shown.Run(doc.At(0), false, false, CLayoutContext::kShowHidden);
    EXPECT_EQ(shown.Of(shown.chunks, "vert").size(), 2u);
}

TEST(MeasureLayout, BarlineRectangles)
{
    CLayoutRectPool pool;
    MarkDocument doc;
    std::vector<std::int32_t> list;
    CLayoutContext context;
    context.pool = &pool;
    context.list = &list;
    context.staffSpacing = 609;
    doc.At(0).BuildBarlineLayout(context, false, 8000, 150, false, false, true, kOffsets);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(pool[list[0]].x1, 8000 - 150);
    EXPECT_EQ(pool[list[0]].x2, 8000 + 150);
    EXPECT_EQ(pool[list[0]].flags, 8u | 32u);

    // A left repeat anchored at x adds the rectangle of its repeat sign.
    doc.Grid().GetSystem(0)->GetBeginBarline()->SetParam(CBarlineChunk::kParamKind, CBarlineChunk::kLeftRepeat);
    list.clear();
    doc.At(0).BuildBarlineLayout(context, true, 8000, 150, false, true, false, kOffsets);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(pool[list[0]].x1, 8000);
    EXPECT_EQ(pool[list[0]].x2, 8000 + 150 + kOffsets[5]);
    EXPECT_EQ(pool[list[0]].flags, 4u | 32u);
    EXPECT_EQ(pool[list[1]].x1, 8000 + kOffsets[4] - 150);
    EXPECT_EQ(pool[list[1]].refX, 8000 + kOffsets[4]);
    EXPECT_EQ(pool[list[1]].flags, 64u | 32u);

    // A hidden barline takes none.
    doc.Grid().GetSystem(0)->GetEndBarline()->SetHidden(true);
    list.clear();
    doc.At(0).BuildBarlineLayout(context, false, 8000, 150, false, false, false, kOffsets);
    EXPECT_TRUE(list.empty());
}

class MeasureBackground : public rendertest::DrawingTest {
protected:
    std::size_t Rectangles() const
    {
        return static_cast<std::size_t>(std::count_if(device.Calls().begin(), device.Calls().end(), [](const auto& c) {
            return c.kind == CRecordingDevice::kRectangle;
        }));
    }
    // Draws the background of measure 0 with the flags and answers the number of rectangles drawn.
    std::size_t Draw(std::uint32_t flags)
    {
        device.Clear();
        doc.At(0).DrawBackground(painter, flags, 1000);
        return Rectangles();
    }
    MarkDocument doc;
};

TEST_F(MeasureBackground, PrintingShowsNeitherHighlightNorError)
{
    Begin();
    doc.Score().GetDocumentSettings()->SetOptionBool(8252, true);
    const std::size_t plain = Draw(0);
    doc.At(0).SetWholeSelected();
    EXPECT_EQ(Draw(0), plain + 1) << "the highlight";
    EXPECT_EQ(Draw(0x80), plain) << "printing";
    doc.At(0).ClearWholeSelected();
    doc.At(0).SetDurationError(true);
    EXPECT_EQ(Draw(0), plain + 1) << "the error mark";
    EXPECT_EQ(Draw(0x80), plain) << "printing";
    // With "Display Rhythmic Errors" off the error is not shown.
    doc.Score().GetDocumentSettings()->SetOptionBool(8252, false);
    EXPECT_EQ(Draw(0), plain);
}

TEST_F(MeasureBackground, MultiMeasureRestCount)
{
    Begin();
    doc.Grid().GetSystem(0)->SetMeasureCount(12);
    Draw(0);
    // The rest glyph, then the count.
    const auto texts = device.CallsOf(CRecordingDevice::kText);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].text, "12");
    EXPECT_EQ(painter.GetOrigin(), 500) << "the origin is restored";
}

}  // namespace
