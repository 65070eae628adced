// The localizers and the page localizer set: ordering and export of items, the add rules of each kind, the rest
// export with its sign and dots, the set's stave records and queries, the mask stage with the unmasked picture
// put back, the export order and the set emptied for the next page.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recognition/LocExc.h"
#include "recognition/RecogPage.h"
#include "recognition/RecogPageJob.h"
#include "recognition/symbols/LocContext.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/recognition/RecordingPageBuilder.h"
#include "tests/support/PageMaker.h"

namespace {

using recogtest::CRecordingPageBuilder;
using Log = std::vector<std::string>;

CLocContext NoPageSet()
{
    return CLocContext(nullptr, nullptr, nullptr);
}

TLocRect Rect(int left, int top, int right, int bottom)
{
    return {left, top, right, bottom};
}

TEST(Localizers, SortOrdersByStaveThenRightToLeft)
{
    CLocMgrClef clefs;
    clefs.AddRectItem(2, Rect(10, 0, 20, 10), 1);
    clefs.AddRectItem(0, Rect(50, 0, 60, 10), 2);
    clefs.AddRectItem(2, Rect(30, 0, 40, 10), 3);
    clefs.Sort();
    const int expected[][2] = {{0, 50}, {2, 30}, {2, 10}};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((std::vector<int>{clefs.GetAt(i).stave, clefs.GetAt(i).rect.left}),
                  (std::vector<int>{expected[i][0], expected[i][1]}));
    EXPECT_EQ(clefs.Compare(1, 1), 0);
}

TEST(Localizers, ExportSeeksEachStaveOnceAndSkipsStavesTheBuilderLacks)
{
    {
        Log log;
        CRecordingPageBuilder builder(log);
        CLocMgrClef clefs;
        for (int stave : {0, 0, 1})
            clefs.AddRectItem(stave, Rect(10 * stave + 5, 0, 10 * stave + 8, 10), 1);
        clefs.Export(builder, 0);
        EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& e) { return e.rfind("seek", 0) == 0; }), 2);
        EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& e) { return e.rfind("clef", 0) == 0; }), 3);
    }
    Log log;
    CRecordingPageBuilder builder(log, 2);
    CLocMgrClef clefs;
    clefs.AddRectItem(0, Rect(10, 0, 20, 10), 1);
    clefs.AddRectItem(1, Rect(30, 0, 40, 10), 2);
    clefs.AddRectItem(0, Rect(50, 0, 60, 10), 3);
    clefs.AddRectItem(5, Rect(70, 0, 80, 10), 4);  // a stave the builder does not have
    clefs.Export(builder, 1);
    EXPECT_EQ(log, (Log{"seek 1 0", "clef 50 3", "clef 10 1", "seek 1 1", "clef 30 2", "seek 1 5"}));
}

TEST(Localizers, ItemAccessChecksTheIndex)
{
    CLocMgrBarline barlines;
    barlines.AddBarline(1, Rect(40, 0, 42, 50));
    barlines.AddBarline(0, Rect(90, 0, 92, 50));
    barlines.AddBarline(1, Rect(20, 0, 22, 50));
    barlines.AddBarline(1, Rect(40, 5, 42, 50));  // before the item of the same stave and left edge
    const int expected[][2] = {{0, 90}, {1, 20}, {1, 40}, {1, 40}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((std::vector<int>{barlines.GetAt(i).stave, barlines.GetAt(i).rect.left}),
                  (std::vector<int>{expected[i][0], expected[i][1]}));
    EXPECT_EQ(barlines.GetAt(2).rect.top, 5);
    for (int bad : {-1, 4}) {
        try {
            barlines.GetAt(bad);
            ADD_FAILURE();
        } catch (const CLocExc_BadNum& e) {
            EXPECT_EQ(e.GetIndex(), bad);
        }
    }
    barlines.RemoveAt(0);
    EXPECT_EQ(barlines.GetCount(), 3);
    EXPECT_THROW(barlines.RemoveAt(3), CLocExc_BadNum);
}

TEST(Localizers, TimeSignatureRegionsJoinTheLastItemOnlyWithTheSameValues)
{
    CLocMgrTimeSign times;
    times.AddTimeSignature(0, 0, Rect(10, 0, 20, 10), 4, 4);  // an empty list starts an item anyway
    times.AddTimeSignature(0, 0, Rect(10, 12, 20, 22), 3, 4);
    ASSERT_EQ(times.GetCount(), 1);
    times.AddTimeSignature(0, 0, Rect(10, 12, 21, 22), 4, 4);
    ASSERT_EQ(times.GetCount(), 1);
    const auto& item = static_cast<const TLocTimeItem&>(times.GetAt(0));
    EXPECT_EQ(item.count, 2);
    EXPECT_EQ(item.rect, Rect(10, 0, 21, 22));
    times.AddTimeSignature(1, 1, Rect(10, 60, 20, 70), 3, 4);
    EXPECT_EQ(times.GetCount(), 2);
}

TEST(Localizers, AKeySignatureOfNineAccidentalsKeepsEight)
{
    CLocMgrKeySign keys;
    std::vector<TShortRect> accidentals;
    for (int k = 0; k < 9; ++k)
        accidentals.push_back(TShortRect{static_cast<std::int16_t>(10 + 10 * k), static_cast<std::int16_t>(k),
                                         static_cast<std::int16_t>(18 + 10 * k), static_cast<std::int16_t>(20 + k)});
    keys.AddKeySignature(0, 1, 9, accidentals.data());
    const auto& item = static_cast<const TLocKeyItem&>(keys.GetAt(0));
    EXPECT_EQ(item.count, 8);
    EXPECT_EQ(item.rect, Rect(10, 0, 88, 27));
    Log log;
    CRecordingPageBuilder builder(log);
    keys.Export(builder, 0);
    EXPECT_EQ(log.back(), "key 10 3208");  // flats, eight
}

TEST(Localizers, RestsOfOneCodeAreAddedOnceWhenTheyShareAnArea)
{
    CLocMgrRest rests(nullptr);
    rests.AddRest(0, Rect(10, 10, 20, 30), 4);
    rests.AddRest(1, Rect(15, 20, 25, 40), 4);  // shares an area, another stave: still dropped
    EXPECT_EQ(rests.GetCount(), 1);
    rests.AddRest(0, Rect(20, 10, 30, 30), 4);  // touches along an edge only
    EXPECT_EQ(rests.GetCount(), 2);
    rests.AddRest(0, Rect(15, 20, 25, 40), 5);  // another code
    EXPECT_EQ(rests.GetCount(), 3);
}

TEST(Localizers, GraceNotesAndGuitarRegionsKeepTheFirstOfNearItems)
{
    CLocMgrGraceNotes graces;
    graces.AddGraceNote(0, Rect(10, 10, 20, 20), 130);
    graces.AddGraceNote(0, Rect(19, 19, 30, 30), 131);
    graces.AddGraceNote(0, Rect(20, 20, 30, 30), 132);
    EXPECT_EQ(graces.GetCount(), 2);

    CLocContext set = NoPageSet();
    set.AddGuitarRegion(0, Rect(100, 100, 200, 180));
    EXPECT_EQ(set.Guitar().GetAt(0).rect, Rect(100, 100, 203, 183));
    set.AddGuitarRegion(0, Rect(103, 103, 200, 180));  // the stored item's edges lie within 3 of these
    EXPECT_EQ(set.Guitar().GetCount(), 1);
    set.AddGuitarRegion(0, Rect(105, 100, 203, 183));  // 5 off on one edge
    EXPECT_EQ(set.Guitar().GetCount(), 2);
    // The region's top is raised by a sixth of its height for the snap.
    TLocRect probe = Rect(150, 90, 160, 104);
    EXPECT_FALSE(set.SnapToGuitarRegion(probe));
    probe = Rect(150, 90, 160, 113);
    EXPECT_TRUE(set.SnapToGuitarRegion(probe));
    EXPECT_EQ(probe, Rect(100, 113, 203, 183));
}

TEST(LocContext, StaveRecordsAreCreatedOnDemandWithinSixtyFour)
{
    CLocContext set = NoPageSet();
    EXPECT_EQ(set.GetStaveCount(), 0);
    set.GetStave(0);
    set.GetStave(1);
    set.GetStave(3);
    EXPECT_EQ(set.GetStaveCount(), 2);  // up to the first missing record
    set.GetStave(63);
    for (int bad : {64, -1}) {
        try {
            set.GetStave(bad);
            ADD_FAILURE();
        } catch (const CLocExc_BadNumStave& e) {
            EXPECT_EQ(e.GetIndex(), bad);
        }
    }
    EXPECT_THROW(set.GetStem(2, 0), CLocExc_BadNumStave);
    EXPECT_THROW(set.GetStem(0, 256), CLocExc_BadNumStem);
    EXPECT_EQ(set.GetStaveBeamPair(5), std::make_pair(1, 1));
    EXPECT_THROW(set.GetStaveBeamPair(64), CLocExc_BadNumStave);
}

TEST(LocContext, FretboardStringsComeFromTheRunsOptions)
{
    TRecogOptions options;
    options.fretboardStrings = 6;
    CRecogPage page(options);
    EXPECT_EQ(page.GetLocalizers().GetFretboardStringsIndex(), 5);
    CRecogPage plain;
    EXPECT_EQ(plain.GetLocalizers().GetFretboardStringsIndex(), -1);
}

TEST(LocContext, FpIsNoDynamicsHitButSfIs)
{
    CLocContext set = NoPageSet();
    set.Dynamic(CLocContext::kDynamicFP).AddItem(0, Rect(10, 10, 20, 20));
    TLocRect probe = Rect(15, 15, 16, 16);
    EXPECT_FALSE(set.HitsDynamicsOrPedal(probe));
    set.Dynamic(11).AddItem(0, Rect(20, 10, 30, 20));  // sf
    probe = Rect(14, 12, 20, 14);                       // touches the sf item's left edge
    EXPECT_TRUE(set.HitsDynamicsOrPedal(probe));
    EXPECT_EQ(probe, Rect(20, 10, 30, 20));
    set.PedalStar().AddItem(0, Rect(0, 0, 5, 5));
    probe = Rect(1, 1, 2, 2);
    EXPECT_TRUE(set.HitsDynamicsOrPedal(probe));
    EXPECT_EQ(probe, Rect(0, 0, 5, 5));
}

// A stage table that logs the export entries and fakes a stem's export; the segment list's export runs as the
// program runs it.
class CRecordingStages : public CSymbolStages {
public:
    explicit CRecordingStages(Log& log) : m_log(log) {}

    void ExportStem(CLocStem& stem, IRecogPageBuilder&, int) override
    {
        m_log.push_back("stem " + std::to_string(stem.stemLine.left));
        stem.exported = 1;
    }
    void ExportBeams(CLocContext&, IRecogPageBuilder&, int) override { m_log.push_back("beams"); }
    void MatchSegments(CLocContext& set, IRecogPageBuilder& builder, int cursor) override
    {
        m_log.push_back("segments");
        CSymbolStages::MatchSegments(set, builder, cursor);
    }
    void ExportArcs(CLocContext&, IRecogPageBuilder&, int) override { m_log.push_back("arcs"); }

private:
    Log& m_log;
};

TEST(LocContext, ExportAllHandsEveryKindOverInItsOrderButNeverBarlines)
{
    Log log;
    CRecordingPageBuilder builder(log);
    CRecordingStages stages(log);
    CLocContext set = NoPageSet();
    set.SetStages(stages);
    set.GraceNotes().AddGraceNote(0, Rect(1, 0, 2, 1), 130);
    set.MultiMeasureRests().AddRectItem(0, Rect(2, 0, 3, 1), 2);
    set.Jumps().AddJumpSign(0, Rect(3, 0, 4, 1), 'S');
    set.Jumps().AddJumpSign(0, Rect(9, 0, 10, 1), 'X');  // no jump of that sign
    set.Rest().AddRest(0, Rect(4, 0, 5, 1), 4);
    set.Clef().AddRectItem(0, Rect(5, 0, 6, 1), 2);
    set.TimeSign().AddTimeSignature(1, 0, Rect(6, 0, 7, 1), 3, 4);
    set.KeySign().AddKeySignature(0, 0, 0, nullptr);
    set.Barline().AddBarline(0, Rect(8, 0, 9, 1));
    set.Guitar().AddItem(0, Rect(8, 0, 9, 1));
    set.Dynamic(11).AddItem(0, Rect(8, 0, 9, 1));  // sf: never exported
    set.GetStave(0).InsertAt(0, [] {
        CLocStem stem;
        stem.stemLine = {77, 0, 78, 10};
        return stem;
    }());
    set.AddSegment(0, Rect(70, 0, 72, 40));
    set.ExportAll(builder, 0);
    EXPECT_EQ(set.GetSegments().GetCount(), 0) << "the segments' export empties the list";
    set.ExportAll(builder, 0);  // a stem is exported once
    const Log once = {"seek 0 0", "key 0 12800", "seek 0 0", "time 6 304", "seek 0 0", "clef 5 2", "beams",
                      "seek 0 0", "stem 77", "seek 0 0", "rest 4 400", "segments", "arcs", "seek 0 0", "jump 3 6",
                      "seek 0 0", "attribute 2 2", "seek 0 0", "grace 1 130"};
    Log twice = once;
    for (const std::string& entry : once)
        if (entry != "stem 77")
            twice.push_back(entry);
    // The jump localizer's sort put 'X' (left 9) first; it exports nothing.
    EXPECT_EQ(log, twice);
}

// A page with a rest block and two dots right of it, on a stave of spacing 20.
struct TRestPage {
    TRestPage()
    {
        prepared = recogtest::Prepare(recogtest::MakePage(200, 120, 300, [](int x, int y) {
            const bool rest = x >= 50 && x < 62 && y >= 40 && y < 80;
            return rest || std::hypot(x - 74, y - 60) <= 3.5 || std::hypot(x - 92, y - 60) <= 3.5;
        }));
        stave = recogtest::LevelStave(10, 190, 20, 20, 10);
    }

    recogtest::TPreparedPage prepared;
    TStaveRecord stave;
};

// A quarter rest of the music font on a stave of spacing 20 at 300 dpi (top line at row 140), two augmentation
// dots right of it, and the music font's fermata above it (-1), below it (1) or none (0).
struct TFermataRestPage {
    explicit TFermataRestPage(int fermata)
    {
        testsupport::CPageMaker maker(420, 380, 300);
        maker.AddStave({.left = 10, .right = 410, .top = 140, .interline = 20, .thickness = 3});
        restBox = maker.AddGlyphFrom(0, 100, 4, 0xE4E5);
        for (int d = 0; d < 2; ++d)
            maker.AddGlyphFrom(0, restBox.right + 8 + 18 * d, 3, 0xE1E7);
        const double centre = (restBox.left + restBox.right) / 2;
        if (fermata < 0)
            mark = maker.AddMark(0, centre, 130, true, 0xE4C0);
        else if (fermata > 0)
            mark = maker.AddMark(0, centre, 230, false, 0xE4C1);
        prepared = recogtest::Prepare(maker.Draw().image);
        stave = recogtest::LevelStave(10, 410, 140, 20, 15);
    }

    TLocRect Rest() const
    {
        const TShortRect r = recogtest::ShortOf(restBox);
        return Rect(r.left, r.top, r.right, r.bottom);
    }

    recogtest::TPreparedPage prepared;
    TStaveRecord stave;
    testsupport::TSignBox restBox;
    testsupport::TSignBox mark;
};

// The rest export asks the page for a fermata above and below the rest (the program's own probe) and for its dots:
// the fermata found sets the rest's fermata and becomes the item's refined box; none leaves both alone.
TEST(LocContext, ARestTakesTheFermataDrawnOverOrUnderItAndItsTwoDots)
{
    for (const int fermata : {-1, 1, 0}) {
        TFermataRestPage page(fermata);
        Log log;
        CRecordingPageBuilder builder(log);
        CLocContext set(nullptr, nullptr, page.prepared.page.get());
        set.UpdateStaveMeasures(0, &page.stave, &page.prepared.page->GetGeometry(), 22, 13);
        const TLocRect rest = page.Rest();
        set.Rest().AddRest(0, rest, 4);
        set.Rest().Export(builder, 0);
        Log expected = {"seek 0 0", "rest " + std::to_string(rest.left) + " 402"};
        if (fermata != 0)
            expected.push_back("fermata " + std::to_string(fermata));
        EXPECT_EQ(log, expected) << fermata;
        const TLocRect refined = static_cast<const TLocRestItem&>(set.Rest().GetAt(0)).refined;
        if (fermata != 0) {
            TShortRect found;
            ShortRectSet(found, refined.left, refined.top, refined.right, refined.bottom);
            EXPECT_TRUE(recogtest::CoversCentre(found, page.mark)) << fermata;
            // The refined box makes the rest hold a rectangle at the sign, not one a spacing away from it.
            EXPECT_TRUE(set.HitsStemOrRest(refined)) << fermata;
            EXPECT_FALSE(set.HitsStemOrRest(Rect(refined.left - 3 * refined.Width(), refined.top, refined.right,
                                                 refined.bottom))) << fermata;
        } else {
            EXPECT_TRUE(refined.IsEmpty()) << "no sign: no refined box";
        }
    }

    // Without stave parameters the rest still comes, without dots or fermata.
    TFermataRestPage page(-1);
    Log log;
    CRecordingPageBuilder builder(log);
    CLocContext bare(nullptr, nullptr, page.prepared.page.get());
    bare.Rest().AddRest(1, page.Rest(), 5);
    bare.Rest().Export(builder, 0);
    EXPECT_EQ(log, (Log{"seek 0 1", "rest " + std::to_string(page.Rest().left) + " 500"}));
}

TEST(LocContext, TheMaskStageLeavesTheJobItsUnmaskedPictureWhenTheSetIsEmptied)
{
    TRestPage page;
    CLocContext set(nullptr, nullptr, page.prepared.page.get());
    TStaveTable table;
    table.count = 1;
    table.records[0] = page.stave;
    ImgBitmapPtr picture = recogtest::MakePage(200, 120, 300, [](int x, int y) { return x >= 50 && x < 62 && y >= 40 && y < 80; });
    const std::vector<std::uint8_t> before(ImgGetBits(picture.get()),
                                           ImgGetBits(picture.get()) + ImgGetStride(picture.get()) * 120);
    TRecogPageJob job;
    job.image = picture.get();
    set.Rest().AddRest(0, Rect(50, 40, 62, 80), 4);
    set.GetStave(0);
    set.BuildPageMask(job, table);
    ASSERT_NE(set.GetSavedPicture(), nullptr);
    // The rest is wiped out of the job's picture.
    EXPECT_NE((ImgGetRow(picture.get(), 50)[55 >> 3] & (0x80 >> (55 & 7))), 0);
    set.SwapPageImage();
    EXPECT_EQ(job.image, set.GetSavedPicture());
    set.RemoveAll();
    EXPECT_EQ(job.image, picture.get());
    EXPECT_EQ(std::vector<std::uint8_t>(ImgGetBits(picture.get()), ImgGetBits(picture.get()) + ImgGetStride(picture.get()) * 120),
              before);
    // The next page starts empty.
    EXPECT_EQ(set.GetSavedPicture(), nullptr);
    EXPECT_EQ(set.Rest().GetCount(), 0);
    EXPECT_EQ(set.GetStaveCount(), 0);
    EXPECT_EQ(set.GetStaveBeamPair(0), std::make_pair(1, 1));
    EXPECT_FALSE(set.GetPageMask().IsBuilt());
}

}  // namespace
