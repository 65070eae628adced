// The beam localizer's search on hand-built stems and records: a stem's two ends in two records, the link limit,
// the weak records dropped by length, inner lines absorbed by the top/bottom rule, the beam thickness shared only
// between staves of one size, the end a stem reaches a beam at, and no record left without links.
#include <gtest/gtest.h>

#include "recognition/LocExc.h"
#include "tests/recognition/BeamRecords.h"
#include "tests/recognition/RecognitionTestSupport.h"

namespace {

using beamtest::Links;
using beamtest::Record;
using handstems::Stem;
using handstems::TStaves;

// A traced line piece at a stem end: level on row y from x0 to x1, h rows thick.
CLocLineSegment Piece(const CLocContext* set, int x0, int x1, int y, int h)
{
    CLocLineSegment piece;
    piece.Init(set);
    piece.present = 1;
    piece.x0 = x0;
    piece.x1 = x1;
    piece.y0 = piece.y1 = y;
    piece.thickness = h;
    piece.lineCount = 1;
    return piece;
}

TEST(BeamLocalizer, BothEndsOfOneStemStartTwoRecordsAndAPieceOfTheNextStemJoinsTheFirst)
{
    TStaves page(1);
    CLocStem stem = Stem(&page.set, 500, 100, 180, 0);
    // Both ends carry pieces of one line, as a stroke between two voices would.
    stem.endSegments[0] = Piece(&page.set, 480, 620, 100, 8);
    stem.endSegments[1] = Piece(&page.set, 480, 620, 100, 8);
    CLocStem& s0 = page.Add(0, stem);
    CLocMgrBeam& beams = page.set.Beam();
    beams.TraceFromStem(s0, page.Table(0).GetMeasures(), 0, 0);
    ASSERT_EQ(beams.GetBeamCount(), 2);
    EXPECT_EQ(Links(beams.Beams()[0]), (std::vector<TBeamLink>{{0, 0, 0}}));
    EXPECT_EQ(Links(beams.Beams()[1]), (std::vector<TBeamLink>{{0, 0, 1}}));

    CLocStem next = Stem(&page.set, 600, 100, 180, 0);
    next.endSegments[0] = Piece(&page.set, 590, 700, 101, 8);
    CLocStem& s1 = page.Add(0, next);
    beams.TraceFromStem(s1, page.Table(0).GetMeasures(), 0, 1);
    ASSERT_EQ(beams.GetBeamCount(), 2);
    EXPECT_EQ(Links(beams.Beams()[0]), (std::vector<TBeamLink>{{0, 0, 0}, {0, 1, 0}}));
    EXPECT_EQ(beams.Beams()[0].line.x1, 700) << "the joined piece grows the line";
}

TEST(BeamLocalizer, ARecordHoldsThirtyTwoLinksAndRefusesTheNextSilently)
{
    TStaves page(1);
    CLocBeamPage record = Record(&page.set, 100, 100, 1800, 100, 8, {});
    for (int j = 0; j < 32; ++j)
        ASSERT_EQ(record.AddLink(0, j, 0), 1) << j;
    EXPECT_EQ(record.AddLink(0, 32, 0), 0);
    CLocBeamPage other = Record(&page.set, 100, 100, 1800, 100, 8, {{0, 40, 0}, {0, 41, 1}});
    record.MergeLinks(other);  // refused, no error
    EXPECT_EQ(record.linkCount, 32);
    int index = -1;
    EXPECT_FALSE(record.FindLink(0, 40, 0, index));
    EXPECT_EQ(index, 32);
    EXPECT_TRUE(record.FindLink(0, 31, 0, index));
    EXPECT_EQ(index, 31);
    EXPECT_THROW(record.RemoveLink(32), CLocExc_BadNumStem);
    int stave = 0, stem = 0, end = 0;
    EXPECT_THROW(record.GetLink(-1, stave, stem, end), CLocExc_BadNumStem);
    record.RemoveLink(0);
    EXPECT_EQ(record.linkCount, 31);
    EXPECT_EQ(record.links[31], TBeamLink{});
    EXPECT_EQ(record.links[0], (TBeamLink{0, 1, 0}));
}

TEST(BeamLocalizer, WeakRecordsAreDroppedByTheirLengthAndLinks)
{
    struct TCase {
        int links, traced, length;
        bool survives;
    };
    // S = 80: two traced links need more than (80 + 2) / 3 = 27 columns, one traced link more than 81 / 2 = 40.
    for (const TCase& c : {TCase{2, 2, 27, false}, TCase{2, 2, 28, true}, TCase{2, 1, 40, false},
                           TCase{2, 1, 41, true}, TCase{1, 1, 1000, false}, TCase{3, 0, 41, true}}) {
        TStaves page(1);
        ASSERT_EQ(page.Table(0).GetMeasures().GetStaveHeight(), 80);
        std::vector<TBeamLink> links;
        for (int j = 0; j < c.links; ++j)
            links.push_back({0, j, 0});
        page.set.Beam().Beams().push_back(Record(&page.set, 500, 100, 500 + c.length, 100, 8, links, c.traced));
        page.set.Beam().DropWeakBeams();
        EXPECT_EQ(page.set.Beam().GetBeamCount(), c.survives ? 1 : 0)
            << c.links << " links, " << c.traced << " traced, length " << c.length;
    }
}

TEST(BeamLocalizer, InnerLinesSharingALinkAreAbsorbedByTheTopBottomRule)
{
    struct TCase {
        int end;        // of every link
        int survivorY;  // the line that stays
    };
    // Every link at a top end (beams above their stems): the lower line is the inner one; at bottom ends the upper.
    for (const TCase& c : {TCase{0, 100}, TCase{1, 112}}) {
        TStaves page(1);
        CLocMgrBeam& beams = page.set.Beam();
        beams.Beams().push_back(Record(&page.set, 500, 100, 700, 100, 8, {{0, 0, c.end}, {0, 1, c.end}}));
        beams.Beams().push_back(Record(&page.set, 505, 112, 700, 112, 8, {{0, 1, c.end}, {0, 0, c.end}}));
        beams.DropWeakBeams();
        ASSERT_EQ(beams.GetBeamCount(), 1) << c.end;
        EXPECT_EQ(beams.Beams()[0].line.y0, c.survivorY) << c.end;
        EXPECT_EQ(beams.Beams()[0].linkCount, 2);
    }
}

TEST(BeamLocalizer, AnAbsorbedLineWithAStemOfItsOwnHandsItOverAndTheSurvivorReachesIt)
{
    TStaves page(1);
    // Stems right to left in the table: index 0 at 750, 1 at 600, 2 at 500.
    page.Add(0, Stem(&page.set, 750, 100, 180, 0));
    page.Add(0, Stem(&page.set, 600, 100, 180, 0));
    page.Add(0, Stem(&page.set, 500, 100, 180, 0));
    CLocMgrBeam& beams = page.set.Beam();
    beams.Beams().push_back(Record(&page.set, 500, 100, 700, 100, 8, {{0, 2, 0}, {0, 1, 0}}));
    beams.Beams().push_back(Record(&page.set, 590, 112, 752, 112, 8, {{0, 1, 0}, {0, 0, 0}}));
    beams.DropWeakBeams();
    ASSERT_EQ(beams.GetBeamCount(), 1);
    const CLocBeamPage& kept = beams.Beams()[0];
    EXPECT_EQ(kept.line.y0, 100);
    EXPECT_EQ(Links(kept), (std::vector<TBeamLink>{{0, 2, 0}, {0, 1, 0}, {0, 0, 0}}));
    EXPECT_EQ(kept.line.x0, 500);
    EXPECT_EQ(kept.line.x1, 752) << "the line reaches the right edge of the stem it took over";
}

// A stave record whose bottom line lies `height` rows below its top line.
TStaveRecord StaveOfHeight(int top, int height)
{
    TStaveRecord stave = recogtest::LevelStave(50, 1950, top, height / 4, 15);
    for (int p = 0; p < 2; ++p)
        stave.points[static_cast<std::size_t>(p)].y[4] = top + height;
    return stave;
}

TEST(BeamLocalizer, BeamThicknessIsSharedOnlyBetweenStavesOfOneSize)
{
    struct TCase {
        int second;  // height of the second stave; the first is 80
        bool shared;
    };
    for (const TCase& c : {TCase{90, true}, TCase{96, false}, TCase{67, false}, TCase{80, true}}) {
        CLocContext set(nullptr, nullptr, nullptr);
        std::array<TStaveRecord, 2> records{StaveOfHeight(100, 80), StaveOfHeight(400, c.second)};
        const int thickness[2] = {8, 11};
        for (int k = 0; k < 2; ++k) {
            CStaveMeasures& m = set.GetStave(k).GetMeasures();
            m.SetStaveParameters(&records[static_cast<std::size_t>(k)], nullptr, 20, 22, {});
            m.SeedWeightedAverage(thickness[k]);
            m.AddWeightedSample(thickness[k], 3);  // weight 2 in all
        }
        ASSERT_EQ(set.GetStave(1).GetMeasures().GetStaveHeight(), c.second);
        set.Beam().ShareBeamThickness();
        for (int k = 0; k < 2; ++k) {
            const CStaveMeasures& m = set.GetStave(k).GetMeasures();
            EXPECT_EQ(m.GetBeamThickness(), c.shared ? 10 : thickness[k]) << c.second << " stave " << k;
            EXPECT_EQ(m.GetBeamWeight(), c.shared ? 1 : 2) << c.second << " stave " << k;
        }
    }
}

TEST(BeamLocalizer, TheEndAStemMeetsABeamAt)
{
    struct TCase {
        int top, bottom;
        bool touches;
        int end;
    };
    // The line runs level on rows 200 .. 210 from column 400 to 700; stems of 2 columns at 500; S = 80.
    for (const TCase& c : {
             TCase{150, 260, true, 1},   // crossing, its middle on the line's middle: the bottom end
             TCase{160, 260, true, 0},   // crossing, the top end nearer
             TCase{205, 300, true, 0},   // starting on the line
             TCase{100, 202, true, 1},   // ending on the line
             TCase{100, 196, true, 1},   // ending 4 rows short, within the tolerance
             TCase{100, 190, false, 1},  // ending 10 rows short over white rows (rows outside the page count so)
             TCase{300, 400, false, 0},  // more than S below
         }) {
        TStaves page(1);
        const CLocBeamPage record = Record(&page.set, 400, 200, 700, 200, 10, {});
        int end = -1;
        const bool touches = record.StemTouches({500, c.top, 502, c.bottom}, 20, end, page.Table(0).GetMeasures());
        EXPECT_EQ(touches, c.touches) << c.top << ".." << c.bottom;
        if (c.touches) {
            EXPECT_EQ(end, c.end) << c.top << ".." << c.bottom;
        }
    }
    // Beside the line but not on its band, the end must agree with the record's links.
    TStaves page(1);
    int end = -1;
    const CLocBeamPage atTop = Record(&page.set, 400, 200, 700, 200, 10, {{0, 0, 0}, {0, 1, 0}});
    EXPECT_FALSE(atTop.StemTouches({702, 150, 704, 260}, 20, end, page.Table(0).GetMeasures()));
    EXPECT_EQ(end, 1);
    const CLocBeamPage mixed = Record(&page.set, 400, 200, 700, 200, 10, {{0, 0, 0}, {0, 1, 1}});
    EXPECT_TRUE(mixed.StemTouches({702, 150, 704, 260}, 20, end, page.Table(0).GetMeasures()));
}

// On a turned page a stem one pixel wide may step into the next column where its found part ends: the rows up to
// the line hold ink beside the stem's column, not in it, and the stem still reaches the line. A stroke that stops
// short over paper does not.
TEST(BeamLocalizer, AStemSteppingAColumnBeforeTheLineStillReachesIt)
{
    // The line on rows 200 .. 210 from column 400 to 700; the stem's found part is column 400 from row 220 down.
    struct TCase {
        int gapColumn;  // the column of the stroke in rows 211 .. 219, or -1 for paper there
        bool touches;
    };
    for (const TCase& c : {TCase{401, true}, TCase{399, true}, TCase{400, true}, TCase{-1, false}}) {
        recogtest::TMaskedPage ink(recogtest::MakePage(800, 400, 300, [&](int x, int y) {
            return (y >= 200 && y < 210 && x >= 400 && x <= 700) || (x == 400 && y >= 220 && y < 300) ||
                   (x == c.gapColumn && y >= 210 && y < 220);
        }), TStaveTable{});
        ASSERT_TRUE(ink.mask.RebuildRuns());
        CLocContext inkSet(&ink.runs, nullptr, nullptr);
        TStaves page(1);
        const CLocBeamPage record = Record(&inkSet, 400, 200, 700, 200, 10, {{0, 0, 0}, {0, 1, 0}});
        int end = -1;
        EXPECT_EQ(record.StemTouches({400, 220, 401, 300}, 20, end, page.Table(0).GetMeasures()), c.touches)
            << "stroke in column " << c.gapColumn;
        EXPECT_EQ(end, 0);
    }
}

TEST(BeamLocalizer, FittingLeavesNoRecordWithoutLinksAndPutsTheStemsOnTheBeam)
{
    TStaves page(1);
    page.Add(0, Stem(&page.set, 800, 130, 260, 0));  // 0: under the long beam's right end
    page.Add(0, Stem(&page.set, 602, 130, 260, 0));  // 1: under a beam no wider than itself
    page.Add(0, Stem(&page.set, 500, 130, 260, 0));  // 2: under the long beam's left end
    CLocMgrBeam& beams = page.set.Beam();
    beams.Beams().push_back(Record(&page.set, 500, 120, 802, 120, 8, {{0, 2, 0}, {0, 0, 0}}));
    beams.Beams().push_back(Record(&page.set, 601, 118, 604, 118, 8, {{0, 1, 0}}));
    beams.FitBeamLines();
    ASSERT_EQ(beams.GetBeamCount(), 1);
    EXPECT_EQ(Links(beams.Beams()[0]), (std::vector<TBeamLink>{{0, 2, 0}, {0, 0, 0}}));
    const CLocStem& left = page.Table(0).GetAt(2);
    const CLocStem& right = page.Table(0).GetAt(0);
    EXPECT_EQ(left.stemLine.top, 120);
    EXPECT_EQ(right.stemLine.top, 120);
    EXPECT_EQ(left.endRecords[0].rightCount, 1);
    EXPECT_EQ(left.endRecords[0].leftCount, 0);
    EXPECT_EQ(right.endRecords[0].leftCount, 1);
    EXPECT_EQ(right.endRecords[0].rightCount, 0);
    EXPECT_FALSE(page.Table(0).GetAt(1).HasEndLines());
}

TEST(BeamLocalizer, RecordsStayOrderedByTheirLeftEnd)
{
    TStaves page(1);
    CLocMgrBeam& beams = page.set.Beam();
    for (int x : {300, 100, 200, 100})
        beams.StartBeam(Piece(&page.set, x, x + 50, 100, 8), 0, x, 0);
    std::vector<int> order;
    for (const CLocBeamPage& r : beams.Beams())
        order.push_back(r.links[0].stem);
    EXPECT_EQ(order, (std::vector<int>{100, 100, 200, 300}));
    EXPECT_EQ(beams.Beams()[0].stavePair, (std::pair<int, int>{1, 1}));
    beams.RemoveAll();
    EXPECT_EQ(beams.GetBeamCount(), 0);
}

}  // namespace
