// What follows the beam search, on hand-built stems and records: the export of each beam with its stems (records
// whose stems lost their lines, a single live stem, a stave the builder cannot seek, a beam over two staves), the
// links kept up when stems leave or enter a table, the queries, and the bands erased in the page mask.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recognition/LocExc.h"
#include "recognition/PageMask.h"
#include "recognition/RecogPageJob.h"
#include "recognition/RunImage.h"
#include "recognition/StaveTable.h"
#include "tests/recognition/BeamRecords.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/recognition/RecordingPageBuilder.h"

namespace {

using beamtest::Links;
using beamtest::Record;
using handstems::Head;
using handstems::RowOf;
using handstems::Stem;
using handstems::TStaves;
using Log = std::vector<std::string>;

// A stem up at x on stave k with one head on the bottom line and `lines` beam lines on each side at its top.
CLocStem& BeamedStem(TStaves& page, int k, int x, int lines)
{
    CLocStem& stem = page.Add(k, Stem(&page.set, x, RowOf(k, 136) - 20, RowOf(k, 128), 0));
    Head(stem, 128, RowOf(k, 128), true);
    stem.endRecords[0].leftCount = stem.endRecords[0].rightCount = lines;
    return stem;
}

int Count(const Log& log, const std::string& prefix)
{
    return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const std::string& line) {
        return line.rfind(prefix, 0) == 0;
    }));
}

TEST(BeamExport, ABeamWithItsStemsGoesOutWhileRecordsWithoutTwoLiveStemsAreDropped)
{
    TStaves page(1);
    // Table right to left: 0 at 900, 1 at 800 (no lines), 2 at 700 (no lines), 3 at 600, 4 at 500.
    BeamedStem(page, 0, 900, 1);
    BeamedStem(page, 0, 800, 0);
    BeamedStem(page, 0, 700, 0);
    BeamedStem(page, 0, 600, 2);
    BeamedStem(page, 0, 500, 1);
    CLocMgrBeam& beams = page.set.Beam();
    beams.Beams().push_back(Record(&page.set, 500, 80, 602, 80, 8, {{0, 4, 0}, {0, 3, 0}}));
    beams.Beams().push_back(Record(&page.set, 700, 80, 802, 80, 8, {{0, 2, 0}, {0, 1, 0}}));
    beams.Beams().push_back(Record(&page.set, 800, 80, 902, 76, 8, {{0, 1, 0}, {0, 0, 0}}));
    Log log;
    recogtest::CRecordingPageBuilder builder(log);
    beams.Export(builder, 3);
    EXPECT_EQ(Count(log, "beam "), 1) << "only the record with two live stems makes a beam";
    EXPECT_EQ(log[1], "beam 80 80");
    EXPECT_EQ(Count(log, "chord "), 2);
    EXPECT_EQ(Count(log, "chord 482 5 0 up beamed"), 1) << "one line at the linked end: an eighth";
    EXPECT_EQ(Count(log, "chord 582 6 0 up beamed"), 1) << "two lines: a sixteenth";
    ASSERT_EQ(beams.GetBeamCount(), 1);
    EXPECT_EQ(Links(beams.Beams()[0]), (std::vector<TBeamLink>{{0, 4, 0}, {0, 3, 0}}));
    EXPECT_EQ(page.Table(0).GetAt(4).exported, 1);
    // The single live stem of the last record had its lines cleared and exports later on its own.
    EXPECT_FALSE(page.Table(0).GetAt(0).HasEndLines());
    EXPECT_EQ(page.Table(0).GetAt(0).exported, 0);
}

TEST(BeamExport, ABeamOnAStaveTheBuilderCannotSeekIsSkippedAloneAndTheLaterOnesStillGoOut)
{
    TStaves page(2);
    BeamedStem(page, 0, 900, 1);
    BeamedStem(page, 0, 800, 1);
    BeamedStem(page, 1, 900, 1);
    BeamedStem(page, 1, 800, 1);
    BeamedStem(page, 0, 600, 1);
    BeamedStem(page, 0, 500, 1);
    CLocMgrBeam& beams = page.set.Beam();
    beams.Beams().push_back(Record(&page.set, 500, 80, 602, 80, 8, {{0, 3, 0}, {0, 2, 0}}));
    beams.Beams().push_back(Record(&page.set, 800, 280, 902, 280, 8, {{1, 1, 0}, {1, 0, 0}}));
    beams.Beams().push_back(Record(&page.set, 801, 80, 902, 80, 8, {{0, 1, 0}, {0, 0, 0}}));
    Log log;
    recogtest::CRecordingPageBuilder builder(log, 1);  // stave 1 cannot be sought
    beams.Export(builder, 0);
    EXPECT_EQ(Count(log, "seek 0 1"), 1);
    EXPECT_EQ(Count(log, "beam "), 2);
    EXPECT_EQ(Count(log, "chord "), 4);
    ASSERT_EQ(beams.GetBeamCount(), 3) << "the skipped record stays";
    EXPECT_EQ(page.Table(1).GetAt(0).exported, 0);
    EXPECT_EQ(page.Table(0).GetAt(0).exported, 1);
}

TEST(BeamExport, ABeamOverTwoStavesGoesOutOnItsMajorityStaveWithStaffShifts)
{
    struct TCase {
        int majority;
        int shift;  // of the stem of the other stave
    };
    for (const TCase& c : {TCase{1, -1}, TCase{0, 1}}) {
        TStaves page(2);
        const int other = 1 - c.majority;
        BeamedStem(page, c.majority, 900, 1);
        BeamedStem(page, c.majority, 700, 1);
        CLocStem& lone = BeamedStem(page, other, 800, 1);
        lone.endRecords[0] = {};
        lone.endRecords[1].leftCount = lone.endRecords[1].rightCount = 1;  // the beam at its bottom end
        page.set.Beam().Beams().push_back(
            Record(&page.set, 700, 150, 902, 150, 8, {{c.majority, 1, 0}, {other, 0, 1}, {c.majority, 0, 0}}));
        EXPECT_EQ(page.set.Beam().GetBeamMajority(0, nullptr), c.majority);
        Log log;
        recogtest::CRecordingPageBuilder builder(log);
        page.set.Beam().Export(builder, 0);
        EXPECT_EQ(log[0], "seek 0 " + std::to_string(c.majority));
        std::vector<int> shifts;
        for (const std::string& line : log)
            if (line.rfind("note ", 0) == 0) {
                std::istringstream words(line);
                std::string word, code, accidental, shift;
                words >> word >> code >> accidental >> shift;
                shifts.push_back(std::stoi(shift));
            }
        EXPECT_EQ(shifts, (std::vector<int>{0, c.shift, 0})) << c.majority;
    }
}

TEST(BeamExport, UnlinkingAStemDropsItsLinksAndMovesTheLaterStemsDown)
{
    TStaves page(2);
    CLocMgrBeam& beams = page.set.Beam();
    beams.Beams().push_back(Record(&page.set, 100, 80, 300, 80, 8, {{0, 2, 0}}));
    beams.Beams().push_back(Record(&page.set, 400, 80, 600, 80, 8, {{0, 3, 0}, {1, 5, 0}, {0, 1, 1}, {0, 4, 0}}));
    beams.UnlinkStem(0, 2);
    ASSERT_EQ(beams.GetBeamCount(), 1) << "the record of the only link went";
    EXPECT_EQ(Links(beams.Beams()[0]), (std::vector<TBeamLink>{{0, 2, 0}, {1, 5, 0}, {0, 1, 1}, {0, 3, 0}}));
    beams.UnlinkStem(0, 1);
    EXPECT_EQ(Links(beams.Beams()[0]), (std::vector<TBeamLink>{{0, 1, 0}, {1, 5, 0}, {0, 2, 0}}));
}

TEST(BeamExport, ASplitStemKeepsItsTopLinkAndHandsItsBottomLinkToTheNewRecord)
{
    TStaves page(2);
    CLocMgrBeam& beams = page.set.Beam();
    beams.Beams().push_back(Record(&page.set, 100, 80, 300, 80, 8, {{0, 3, 0}, {0, 4, 0}, {1, 3, 0}}));
    beams.Beams().push_back(Record(&page.set, 100, 160, 300, 160, 8, {{0, 3, 1}, {0, 2, 1}}));
    beams.ShiftStemIndices(0, 3, 1);
    EXPECT_EQ(Links(beams.Beams()[0]), (std::vector<TBeamLink>{{0, 3, 0}, {0, 5, 0}, {1, 3, 0}}));
    EXPECT_EQ(Links(beams.Beams()[1]), (std::vector<TBeamLink>{{0, 4, 1}, {0, 2, 1}}));
    // Split 0 moves the stem itself whatever its end.
    beams.ShiftStemIndices(0, 2, 0);
    EXPECT_EQ(Links(beams.Beams()[1]), (std::vector<TBeamLink>{{0, 5, 1}, {0, 3, 1}}));
}

TEST(BeamExport, QueriesOutsideTheRecordsAnswerMinusOneAndWriteNothing)
{
    TStaves page(2);
    CLocMgrBeam& beams = page.set.Beam();
    beams.Beams().push_back(Record(&page.set, 100, 80, 300, 90, 8, {{1, 0, 1}, {0, 1, 0}, {1, 2, 1}}));
    beams.Beams().push_back(Record(&page.set, 400, 80, 600, 80, 8, {}));
    int point[2] = {7, 7};
    EXPECT_EQ(beams.GetLeftPoint(-1, point), -1);
    EXPECT_EQ(beams.GetRightPoint(2, point), -1);
    EXPECT_EQ(point[0], 7);
    EXPECT_EQ(point[1], 7);
    EXPECT_EQ(beams.GetLinkCount(2), -1);
    EXPECT_EQ(beams.GetLinkCount(-1), -1);
    EXPECT_EQ(beams.GetBeamMajority(2, nullptr), -1);
    EXPECT_EQ(beams.GetLinkCount(0), 3);
    int end = -1;
    EXPECT_EQ(beams.GetBeamMajority(0, &end), 1);
    EXPECT_EQ(end, 1);
    EXPECT_EQ(beams.GetLeftPoint(0, point), 0);
    EXPECT_EQ(point[0], 100);
    EXPECT_EQ(beams.GetRightPoint(0, point), 0);
    EXPECT_EQ(point[1], 90);
    EXPECT_EQ(beams.GetBeamMajority(1, &end), -1) << "no links";
    int stave = 0;
    EXPECT_THROW(beams.Beams()[1].GetMajority(stave, end), CLocExc_NoStemsInBeam);
    beams.ExtendMinorityEnds();  // the record without links is passed over
    // The set's beam snap: the box spanned by the two ends.
    TLocRect probe{290, 85, 295, 95};
    EXPECT_TRUE(page.set.SnapToBeam(probe));
    EXPECT_EQ(probe, (TLocRect{100, 80, 300, 90}));
    probe = {301, 85, 305, 95};
    EXPECT_FALSE(page.set.SnapToBeam(probe));
}

// A page of ink 200 x 90 with its mask built (no staves, so nothing is protected).
struct TInkPage : recogtest::TMaskedPage {
    TInkPage() : TMaskedPage(recogtest::MakePage(200, 90, 300, [](int, int) { return true; }), TStaveTable{}) {}
};

TEST(BeamExport, MarkAreasErasesTheBandBetweenLinkedStemsWidenedByAThirdOfTheBeamThickness)
{
    TStaves page(1);
    // Linked out of order: the sort by left edge puts the stem at 30 first.
    CLocStem& right = page.Add(0, Stem(&page.set, 150, 40, 80, 0));
    CLocStem& left = page.Add(0, Stem(&page.set, 30, 40, 80, 0));
    left.endRecords[0] = {0, 1, 40, 0, 46, 6, 0.0};
    right.endRecords[0] = {1, 0, 40, 46, 0, 6, 0.0};
    page.set.Beam().Beams().push_back(Record(&page.set, 30, 40, 152, 40, 6, {{0, 0, 0}, {0, 1, 0}}));
    page.set.Beam().Beams().push_back(Record(&page.set, 30, 10, 152, 10, 6, {{0, 1, 0}}));  // one link: nothing
    const int d = page.Table(0).GetMeasures().GetBeamThickness() / 3;
    ASSERT_GT(d, 0);
    TInkPage ink;
    page.set.Beam().MarkAreas(ink.mask);
    for (int x : {40, 90, 140}) {
        EXPECT_TRUE(ink.Ink(x, 40 - d - 1)) << x;
        EXPECT_FALSE(ink.Ink(x, 40 - d)) << x;
        EXPECT_FALSE(ink.Ink(x, 46 + d - 1)) << x;
        EXPECT_TRUE(ink.Ink(x, 46 + d)) << x;
        EXPECT_TRUE(ink.Ink(x, 12)) << "a record of one link erases nothing";
    }
    EXPECT_TRUE(ink.Ink(30, 43)) << "the stems stay";
    EXPECT_TRUE(ink.Ink(155, 43));
}

}  // namespace
