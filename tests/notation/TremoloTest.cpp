// Two-note tremolos: the two stems and their links, the pieces, the halved durations, the bars drawn along the
// line between the tips, and the "tre-" record, also with a stem that is missing.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/notation/BeamFixture.h"
#include "tests/render/RenderTestSupport.h"

using namespace beamtest;

namespace {

// Builds one tremolo inside a single measure, checks its links and geometry, then takes its stems
// away one at a time. The later steps depend on the earlier ones, since the same two stems are
// detached at the end.
TEST(Tremolo, TwoStemsMakeATremoloThatHalvesTheirDurations)
{
    BeamDocument doc;
    CStemChunk* first = doc.AddStem(0, 4000, 3);
    CStemChunk* second = doc.AddStem(0, 20000, 3);
    // Taken before the stems are linked, so despite its name it holds the undivided duration. Code
    // 3 is 86016 ticks, so each stem must give 43008 once the tremolo exists.
    const std::int32_t half = first->GetDurationTicks(true);
    CLongTremoloChunkData* tremolo = doc.Tremolo(first, second, 2);
    EXPECT_EQ(tremolo->GetFirstStem(), first);
    EXPECT_EQ(tremolo->GetSecondStem(), second);
    EXPECT_EQ(tremolo->GetOtherStem(first), second);
    EXPECT_EQ(tremolo->GetOtherStem(second), first);
    EXPECT_TRUE(first->IsTremoloStart());
    EXPECT_FALSE(second->IsTremoloStart());
    EXPECT_EQ(first->GetDurationTicks(true), half / 2);
    EXPECT_EQ(second->GetDurationTicks(true), half / 2);
    EXPECT_FALSE(tremolo->AddStem(doc.AddStem(0, 25000, 3))) << "both slots are taken";
    EXPECT_EQ(tremolo->GetProperty(CLongTremoloChunkData::kBarCountProperty), 2);
    EXPECT_EQ(tremolo->GetVoice(), first->GetVoice());

    ASSERT_EQ(tremolo->GetSegments().size(), 1u);
    const CLongChunk* piece = tremolo->GetSegments()[0];
    EXPECT_EQ(piece->GetTag(), MakeTag("tre~"));
    EXPECT_EQ(piece->GetBeginX(), first->GetStemX());
    EXPECT_EQ(piece->GetEndX(), second->GetStemX());
    // The tip is counted in 256ths of a position step: 1792 is 7 × 256, so it lies seven steps
    // from the stem's own position 32772. The drawing test has the same distance with the opposite
    // sign.
    EXPECT_EQ(tremolo->GetStartTip(), Own(32772) * 256 + 1792);

    // Copied with a fragment only when both stems are.
    first->SetCopySelected(true);
    EXPECT_FALSE(tremolo->IsCopySelected());
    second->SetCopySelected(true);
    EXPECT_TRUE(tremolo->IsCopySelected());

    // A stem that goes away leaves the tremolo incomplete: no pieces, hidden, and the other stem plays in full.
    second->DetachFromEvent(true);
    EXPECT_EQ(tremolo->GetSecondStem(), nullptr);
    EXPECT_FALSE(tremolo->IsInUse());
    EXPECT_TRUE(tremolo->IsHidden());
    // A rebuild is asked for explicitly, to show that an incomplete tremolo yields no pieces even
    // then, and not just until the next refresh.
    tremolo->BuildSegments(doc.StaffAt().GetIdCounter());
    EXPECT_TRUE(tremolo->GetSegments().empty());
    // The remaining stem is unlinked as well, which clears its own pointer to the tremolo; the
    // duration compared after this is that of a stem with no tremolo at all.
    tremolo->RemoveStem(first);
    EXPECT_EQ(first->GetTremolo(), nullptr);
    EXPECT_EQ(first->GetDurationTicks(true), half);
}

TEST(Tremolo, ATremoloAcrossABarlineHasTwoPiecesAlongOneLine)
{
    BeamDocument doc;
    CStemChunk* first = doc.AddStem(0, 28000, 3);
    CStemChunk* second = doc.AddStem(1, 3000, 3);
    CLongTremoloChunkData* tremolo = doc.Tremolo(first, second, 1);
    ASSERT_EQ(tremolo->GetSegments().size(), 2u);
    const std::int32_t width = doc.At(0).GetSystem()->GetWidth();
    // The second piece starts where the first one ends, so its length before is what the first
    // measure has left to the right of the first stem. With a width of 1000 and stems at 900 and
    // 100, that is 100, and the whole line is 100 + 100 = 200. Both pieces need the same total to
    // lie on one slope.
    EXPECT_EQ(tremolo->GetSegments()[1]->GetLengthBefore(), width - first->GetStemX());
    EXPECT_EQ(tremolo->GetTotalLength(), width - first->GetStemX() + second->GetStemX());
}

TEST(TremoloRecord, TremolosRoundTripAndOneThatLostAStemStaysIncomplete)
{
    BeamDocument doc(1, 2);
    CStemChunk* first = doc.AddStem(0, 4000, 3);
    CStemChunk* second = doc.AddStem(1, 4000, 3);
    CLongTremoloChunkData* tremolo = doc.Tremolo(first, second, 3);
    CStemChunk* lone = doc.AddStem(0, 12000, 4);
    CLongTremoloChunkData* broken = doc.Tremolo(lone, doc.AddStem(0, 20000, 4), 2);
    broken->GetSecondStem()->DetachFromEvent(true);  // the tremolo names a stem the file will not hold
    ASSERT_EQ(broken->GetSecondStem(), nullptr);
    // Taken after the second stem of the broken tremolo is detached, so the text compared with the
    // loaded score already describes the incomplete state.
    const std::string before = doc.State(false);

    CModelDocument loaded;
    ASSERT_TRUE(notationtest::ReadBack(doc.Score(), loaded));
    CStaff* staff = loaded.GetScore()->GetPart(0)->GetSystemManager()->GetStaff(0);
    // The incomplete tremolo is stored too, and the order of creation is kept: index 0 is the
    // whole one, index 1 the broken one.
    ASSERT_EQ(staff->GetSpanningCount(), 2);
    auto* read = dynamic_cast<CLongTremoloChunkData*>(staff->GetSpanning(0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetBarCount(), 3);
    ASSERT_NE(read->GetFirstStem(), nullptr);
    ASSERT_NE(read->GetSecondStem(), nullptr);
    // The link has to be restored in both directions, as a stem finds its tremolo through its own
    // pointer when it works out its duration.
    EXPECT_EQ(read->GetFirstStem()->GetTremolo(), read);
    EXPECT_EQ(read->GetSecondStem()->GetTremolo(), read);
    // The stems stand in measures 0 and 1, hence one piece for each measure.
    EXPECT_EQ(read->GetSegments().size(), 2u);

    auto* incomplete = dynamic_cast<CLongTremoloChunkData*>(staff->GetSpanning(1));
    ASSERT_NE(incomplete, nullptr);
    EXPECT_NE(incomplete->GetFirstStem(), nullptr);
    EXPECT_EQ(incomplete->GetSecondStem(), nullptr);
    EXPECT_FALSE(incomplete->IsInUse());
    EXPECT_TRUE(incomplete->GetSegments().empty()) << "an incomplete tremolo has no pieces";

    // The loaded part is lent to a second fixture, so that the same State(false) formats both
    // scores. The pointer is cleared again before that fixture goes out of scope.
    BeamDocument view;
    view.part = loaded.GetScore()->GetPart(0);
    EXPECT_EQ(view.State(false), before);
    view.part = nullptr;
    (void)tremolo;
}

class TremoloDrawing : public rendertest::DrawingTest {
protected:
    // As members of the fixture, the pool and the list outlive the document, which is a local of
    // the test body.
    CLayoutRectPool pool;
    std::vector<std::int32_t> list;
};

TEST_F(TremoloDrawing, ThreeBarsLieAtTheTipAndTwoFurtherSpacesShortened)
{
    Begin();
    BeamDocument doc;
    CStemChunk* first = doc.AddStem(0, 4000, 3);
    CStemChunk* second = doc.AddStem(0, 20000, 3);
    // The lengths are set before the tremolo is made; the negative value turns the stems down and
    // puts the tip at minus 1792.
    first->SetStoredLength(-1792);
    second->SetStoredLength(-1792);
    CLongTremoloChunkData* tremolo = doc.Tremolo(first, second, 3);
    ASSERT_TRUE(tremolo->IsFirstStemDown());
    const std::int32_t tip = Own(32772) * 256 - 1792;
    EXPECT_EQ(tremolo->GetStartTip(), tip);
    CLongChunk* piece = tremolo->GetSegments()[0];
    CLayoutContext context;
    context.pool = &pool;
    context.list = &list;
    context.x = 1000;
    piece->BuildLayout(context);
    CLayoutRect* rect = piece->GetFirstLayoutRect();
    ASSERT_NE(rect, nullptr);
    piece->Draw(painter, *rect, 0x08, 0);
    // Collected before Clear(), or the second drawing would be counted together with the first and
    // give six polygons instead of three.
    const auto drawn = device.CallsOf(CRecordingDevice::kPolygon);
    device.Clear();

    const std::int32_t length = tremolo->GetTotalLength();
    painter.PushColour(0x08, -1, 0);
    // The bars are 375 apart: 187, 187 + 375 = 562, 562 + 375 = 937. The stem points down, so
    // adding to the tip moves each bar back towards the head, and 937 still lies within the 1792
    // of the stem. Only the bar at the tip has the full length.
    for (const auto& [offset, shortened] : {std::pair{187, false}, {562, true}, {937, true}})
        painter.DrawBeamBand(length, 0, rect->x1, rect->x1, rect->x2, tip + offset, false, shortened);
    painter.PopAll(1);
    const auto expected = device.CallsOf(CRecordingDevice::kPolygon);
    ASSERT_EQ(drawn.size(), 3u);
    ASSERT_EQ(expected.size(), 3u);
    // Only the points are compared, not the colour. The sizes are asserted first, so neither index
    // can run past its end.
    for (std::size_t i = 0; i < drawn.size(); ++i)
        EXPECT_EQ(drawn[i].points, expected[i].points) << "bar " << i;
    // The rectangles go back while the pool they came from still exists.
    piece->ReleaseLayout();
}

}  // namespace

namespace {

// A part's refresh builds a tremolo just before the earlier of its stems' columns is refreshed; a stem in another
// staff's measure leaves it to be built before any column.
TEST(TremoloFirstColumn, IsTheEarlierColumnOfTheTwoStems)
{
    BeamDocument doc(2, 3);
    // C++ leaves open which of the two stems is added first, so the result may depend only on
    // their measures, 1 and 2, and not on the order of creation.
    EXPECT_EQ(doc.Tremolo(doc.AddStem(1, 28000, 3), doc.AddStem(2, 3000, 3), 1)->GetFirstColumnBuilt(), 1);
    EXPECT_EQ(doc.Tremolo(doc.AddStem(2, 9000, 3), doc.AddStem(1, 9000, 3, 32772, 0, 1), 1)->GetFirstColumnBuilt(),
              CLongChunkData::kColumnUnknown);
}

}  // namespace
