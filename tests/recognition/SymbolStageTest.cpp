// The symbol stage of a page: the order of its stages and progress steps, the cancel between stages, the barline
// rows it completes for the measure walks, the neighbours and head sizes of each stave, failures that fail the
// page without leaving anything behind, and the feed of the barline localizer.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Progress.h"
#include "recognition/LocExc.h"
#include "recognition/PageMask.h"
#include "recognition/RecogPage.h"
#include "recognition/RecogPageJob.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/SymbolWork.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/recognition/RecordingPageBuilder.h"
#include "tests/support/PageMaker.h"

namespace {

using recogtest::CRecordingPageBuilder;
using Log = std::vector<std::string>;

class CCountingRow : public IProgress {
public:
    void Step(int n) override { steps += n; }
    void PushStage(int) override { ++open; }
    int PopStage() override { return --open; }
    void SetStatusText(const std::string&) override {}
    bool IsCancelRequested() const override { return stop; }

    int steps = 0;
    int open = 0;
    bool stop = false;
};

// Watches the stages: which ran, the measures each walk asked for, and what the set held when stems were shared.
class CWatchingStages : public CSymbolStages {
public:
    CWatchingStages(Log& log, CCountingRow& row) : m_log(log), m_row(row) {}

    int ClassifyClef(CRecogPage&, TStaveTable&, int stave, TShortRect& rect) override
    {
        ShortRectSet(rect, 22, 20, 40, 60);
        return stave == 0 ? clefCode : 0;
    }
    int GetMeasureZones(CRecogPage&, TStaveTable& table, int measure, const TShortRect& seed,
                        TMeasureZone& zone) override
    {
        walks.push_back(phase + " " + std::to_string(table.current) + ":" + std::to_string(measure) + "@" +
                        std::to_string(seed.left));
        ShortRectSet(zone.band, 30 + 40 * measure, 20, 60 + 40 * measure, 60);
        zone.above = zone.below = zone.band;
        return measure <= zoneMeasures ? 1 : 0;
    }
    void RunFirstZonePass(CRecogPage&, TRecogPageJob&, TStaveTable&) override
    {
        m_log.push_back("first zone pass");
        phase = "stems";
    }
    void RunStemSearch(CLocContext&, CLocRunSearch& search, TStaveTable&, const TMeasureZone& zone) override
    {
        TShortRect candidate = zone.band;
        candidate.right = static_cast<std::int16_t>(candidate.left + 2);
        search.GetCandidates().Add(candidate);
        if (cancelInStems)
            m_row.stop = true;
    }
    void ShareCrossStaffStems(CLocContext& set) override
    {
        m_log.push_back("share");
        measures1 = set.GetStave(0).GetMeasures().GetMeasure1();
        measures2 = set.GetStave(0).GetMeasures().GetMeasure2();
        stems = set.GetStave(0).GetCount();
    }
    void FindStemEnds(CLocStem&, CStaveMeasures&) override { m_log.push_back("ends"); }
    void FindBeams(CLocContext&) override
    {
        m_log.push_back("beams");
        if (throwInBeams == 1)
            throw std::runtime_error("beam stage");
        if (throwInBeams == 2)
            throw CLocExc_BadNumStem(300);
        if (throwInBeams == 3)
            throw CLocLostLocalizerAllocateError();  // as the zone scanner raises it for a refused buffer
    }
    void FindNoteHeads(CLocStem&, CStaveMeasures&) override { m_log.push_back("heads"); }
    // The stems here have no heads, which the clean-up would remove: it is only noted.
    void ConsolidateStems(CLocContext&) override { m_log.push_back("consolidate"); }
    // Erases the stem's box in the mask, and asks to stop when told to.
    void MaskStemAreas(CLocStem& stem, CStaveMeasures&, CPageMask& mask, int) override
    {
        mask.EraseRect(stem.stemLine);
        if (watched) {
            const int x = stem.stemLine.left, y = stem.stemLine.top;
            erasedInk = erasedInk || (ImgGetRow(watched, y)[x >> 3] & (0x80 >> (x & 7))) != 0;
        }
        if (cancelInMask)
            m_row.stop = true;
    }
    void RunSecondZonePass(CLocContext&, TRecogPageJob&, TStaveTable&) override { m_log.push_back("second pass"); }
    void RunArcDetector(CLocContext&, TRecogPageJob&, TStaveTable&, TSymbolWorkBuffers&) override
    {
        m_log.push_back("arcs");
    }
    void ExportStem(CLocStem& stem, IRecogPageBuilder&, int) override
    {
        m_log.push_back("export stem");
        stem.exported = 1;
    }

    int clefCode = 2;
    int zoneMeasures = 99;
    bool cancelInStems = false;
    bool cancelInMask = false;
    const ImgBitmap* watched = nullptr;  // the job's picture, to see the mask at work
    bool erasedInk = false;
    int throwInBeams = 0;
    std::string phase = "starts";
    Log walks;
    int measures1 = 0, measures2 = 0, stems = 0;

private:
    Log& m_log;
    CCountingRow& m_row;
};

// A recogniser on a blank page with a hand-made stave table of `staves` single-stave systems, each 40 rows high
// (line spacing 10) from x = 20 to 380, and barline rows of `count` (entries at 100, 200, ...).
struct TSymbolPage {
    explicit TSymbolPage(int staves = 1, int count = 3)
    {
        prepared = recogtest::Prepare(recogtest::MakePage(400, 100 * staves + 40, 300, [](int, int) { return false; }));
        job.image = prepared.image.get();
        TStaveTable& table = Page().GetStaveTable();
        table.count = staves;
        for (int s = 0; s < staves; ++s) {
            table.records[static_cast<std::size_t>(s)] = recogtest::LevelStave(20, 380, 20 + 100 * s, 10, 10);
        }
        Page().GetStaveBarlines().assign(kRecogMaxStaves, TBarlineRow{});
        Page().GetSpaceBarlines().assign(kRecogMaxStaves, TBarlineRow{});
        for (int s = 0; s < staves; ++s) {
            TBarlineRow& row = Page().GetStaveBarlines()[static_cast<std::size_t>(s)];
            row.SetCount(count);
            row.Header().right = 1;  // the system starts at entry 1
            for (int k = 1; k < count; ++k)
                row[k] = TBarlineRecord{static_cast<std::int16_t>(100 * k), static_cast<std::int16_t>(20 + 100 * s),
                                        static_cast<std::int16_t>(100 * k + 3), static_cast<std::int16_t>(60 + 100 * s), 2};
        }
        Page().GetLocalizers().SetStages(stages);
    }

    CRecogPage& Page() { return *prepared.page; }
    int Run() { return Page().RecognizeSymbols(Page().GetStaveTable(), job, &row, builder); }

    recogtest::TPreparedPage prepared;
    TRecogPageJob job;
    Log log;
    CCountingRow row;
    CWatchingStages stages{log, row};
    CRecordingPageBuilder builder{log};
};

void ExpectEmptied(TSymbolPage& p)
{
    CLocContext& set = p.Page().GetLocalizers();
    EXPECT_EQ(set.GetStaveCount(), 0);
    EXPECT_EQ(set.Clef().GetCount(), 0);
    EXPECT_EQ(set.Barline().GetCount(), 0);
    EXPECT_EQ(set.GetSavedPicture(), nullptr);
    EXPECT_EQ(p.row.open, 0);
}

bool Logged(const Log& log, const std::string& entry)
{
    return std::find(log.begin(), log.end(), entry) != log.end();
}

TEST(SymbolStage, AFullPassRunsEveryStageInOrderInTwelveSteps)
{
    TSymbolPage p;
    EXPECT_EQ(p.Run(), 1);
    EXPECT_EQ(p.row.steps, 12);
    const Log order = {"first zone pass", "share",       "beams", "heads",
                       "consolidate",     "second pass", "arcs",  "export stem"};
    std::vector<std::size_t> at;
    for (const std::string& entry : order) {
        const auto it = std::find(p.log.begin(), p.log.end(), entry);
        ASSERT_NE(it, p.log.end()) << entry;
        at.push_back(static_cast<std::size_t>(it - p.log.begin()));
    }
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
    // The start clef was exported; the stems stage had made stems of the candidates of every measure zone.
    EXPECT_TRUE(Logged(p.log, "clef 22 2"));
    EXPECT_EQ(p.stages.stems, 3);
    ExpectEmptied(p);
}

TEST(SymbolStage, ACancelInTheStemsStageSearchesNoHeadsAndExportsNothing)
{
    TSymbolPage p;
    p.stages.cancelInStems = true;
    EXPECT_EQ(p.Run(), 0);
    EXPECT_TRUE(Logged(p.log, "beams"));   // the stage under way finishes
    EXPECT_FALSE(Logged(p.log, "heads"));  // the next one never starts
    EXPECT_FALSE(Logged(p.log, "clef 22 2"));
    EXPECT_FALSE(Logged(p.log, "export stem"));
    EXPECT_EQ(p.row.steps, 7);  // the seventh step closes the stage that was under way
    ExpectEmptied(p);
}

TEST(SymbolStage, ACancelAfterThePageMaskExportsNothingAndLeavesTheJobItsUnmaskedPicture)
{
    TSymbolPage p;
    // Ink where the stems stage finds its candidates (the zone bands start at 70, 110, ...).
    ImgBitmapPtr inked = recogtest::MakePage(400, 140, 300, [](int x, int y) { return y >= 20 && y < 60 && x % 40 >= 20; });
    p.job.image = inked.get();
    const std::vector<std::uint8_t> before(ImgGetBits(inked.get()), ImgGetBits(inked.get()) + ImgGetStride(inked.get()) * 140);
    p.stages.cancelInMask = true;
    p.stages.watched = inked.get();
    EXPECT_EQ(p.Run(), 0);
    EXPECT_TRUE(p.stages.erasedInk);  // the mask wiped ink out of the job's picture
    EXPECT_FALSE(Logged(p.log, "second pass"));
    EXPECT_FALSE(Logged(p.log, "export stem"));
    EXPECT_FALSE(Logged(p.log, "clef 22 2"));
    EXPECT_EQ(p.job.image, inked.get());
    EXPECT_EQ(std::vector<std::uint8_t>(ImgGetBits(inked.get()), ImgGetBits(inked.get()) + ImgGetStride(inked.get()) * 140),
              before);
    ExpectEmptied(p);
}

TEST(SymbolStage, AThrowingStageFailsThePageAndLeavesNothingBehind)
{
    for (int kind : {1, 2, 3}) {
        TSymbolPage p;
        p.stages.throwInBeams = kind;
        EXPECT_EQ(p.Run(), 0);
        EXPECT_FALSE(Logged(p.log, "heads"));
        ExpectEmptied(p);
    }
    // A stave whose record cannot give its parameters (one control point) fails the page the same way.
    TSymbolPage p;
    p.Page().GetStaveTable().records[0].pointCount = 1;
    EXPECT_EQ(p.Run(), 0);
    ExpectEmptied(p);
}

TEST(SymbolStage, APageWithoutStavesOpensNoStage)
{
    TSymbolPage p(1);
    p.Page().GetStaveTable().count = 0;
    EXPECT_EQ(p.Run(), 0);
    EXPECT_EQ(p.row.steps, 0);
    EXPECT_TRUE(p.log.empty());
}

// The measures that the stems stage walked, as "stave:measure@seed-left".
Log StemWalks(const CWatchingStages& stages)
{
    Log walks;
    for (const std::string& w : stages.walks)
        if (w.rfind("stems ", 0) == 0)
            walks.push_back(w.substr(6));
    return walks;
}

TEST(SymbolStage, AnEmptyBarlineRowGetsAnEntryOverTheLastTwoUnits)
{
    for (int count : {0, 1}) {
        SCOPED_TRACE(count);
        TSymbolPage p(1, count);
        p.stages.zoneMeasures = 1;  // the jump walk stops early; the stem walks go to their last measure
        ASSERT_EQ(p.Run(), 1);
        const TBarlineRow& row = p.Page().GetStaveBarlines()[0];
        EXPECT_EQ(row[2].left, 380 - 2 * 4);
        EXPECT_EQ(row[2].right, 380);
    }
    TSymbolPage p(1, 1);
    p.stages.zoneMeasures = 5;
    ASSERT_EQ(p.Run(), 1);
    // Measures 1 and 2 (the added entry) for the stem candidates and again for the multi-measure rests.
    EXPECT_EQ(StemWalks(p.stages), (Log{"0:1@0", "0:2@0", "0:1@0", "0:2@0", "0:1@0"}));
}

TEST(SymbolStage, ASystemBarlineStartsTheWalksAtEntryTwo)
{
    TSymbolPage p(1, 4);
    p.Page().GetStaveBarlines()[0][1].left = 24;  // within a line spacing of the stave's left end
    ASSERT_EQ(p.Run(), 1);
    const Log walks = StemWalks(p.stages);
    ASSERT_FALSE(walks.empty());
    EXPECT_EQ(walks.front(), "0:2@24");
    TSymbolPage q(1, 4);
    ASSERT_EQ(q.Run(), 1);
    EXPECT_EQ(StemWalks(q.stages).front(), "0:1@100");
}

TEST(SymbolStage, HeadSizesOfAStave)
{
    EXPECT_EQ(CRecogPage::HeadSizes(40), std::make_pair(11, 13));
    EXPECT_EQ(CRecogPage::HeadSizes(0), std::make_pair(0, 0));
    TSymbolPage p;
    ASSERT_EQ(p.Run(), 1);
    EXPECT_EQ(std::make_pair(p.stages.measures1, p.stages.measures2), std::make_pair(11, 13));
}

TEST(SymbolStage, NeighbourStavesPassOverOssiasAndTheOtherPartOfASplitSystem)
{
    struct TCase {
        std::vector<std::pair<int, int>> staves;  // ossia, split flags of each stave
        int i, previous, next;
    };
    const TCase cases[] = {
        {{{0, 0}}, 0, -1, -1},
        {{{0, 0}, {1, 0}, {0, 0}}, 2, 0, -1},
        {{{0, 0}, {1, 0}, {0, 0}}, 0, -1, 2},
        {{{0, 0}, {1, 0}, {1, 0}, {0, 0}}, 3, 0, -1},
        // A split system: staves 0 and 1 the left part, 2 and 3 the right part, then a stave of its own.
        {{{0, 3}, {0, 5}, {0, 48}, {0, 80}, {0, 0}}, 2, -1, 3},
        {{{0, 3}, {0, 5}, {0, 48}, {0, 80}, {0, 0}}, 1, 0, 4},
        {{{0, 3}, {0, 5}, {0, 48}, {0, 80}, {0, 0}}, 4, 3, -1},
        // An ossia between a left part and the stave below.
        {{{0, 3}, {0, 5}, {1, 0}, {0, 0}}, 3, -1, -1},
    };
    for (const TCase& c : cases) {
        TStaveTable table;
        table.count = static_cast<int>(c.staves.size());
        for (int s = 0; s < table.count; ++s) {
            table.records[static_cast<std::size_t>(s)].ossia = c.staves[static_cast<std::size_t>(s)].first;
            table.records[static_cast<std::size_t>(s)].splitFlags = c.staves[static_cast<std::size_t>(s)].second;
        }
        CRecogPage::SetStaveNeighbours(table, c.i);
        EXPECT_EQ(table.current, c.i);
        EXPECT_EQ(std::make_pair(table.previous, table.next), std::make_pair(c.previous, c.next))
            << "stave " << c.i << " of " << table.count;
    }
}

TEST(SymbolStage, SpaceBarlinesNearABarlineAreFedWithTheirFlag)
{
    TSymbolPage p(1, 2);  // one barline at 100 (unit 4: two units are 8 pixels)
    TBarlineRow& spaces = p.Page().GetSpaceBarlines()[0];
    spaces.SetCount(5);
    const std::int16_t lefts[] = {91, 93, 108, 109};
    for (int j = 1; j < 5; ++j)
        spaces[j] = TBarlineRecord{lefts[j - 1], 0, static_cast<std::int16_t>(lefts[j - 1] + 2), 20, 2};
    p.Page().FeedBarlines(p.Page().GetStaveTable());
    CLocMgrBarline& barlines = p.Page().GetLocalizers().Barline();
    ASSERT_EQ(barlines.GetCount(), 3);
    Log items;
    for (int i = 0; i < 3; ++i)
        items.push_back(std::to_string(barlines.GetAt(i).rect.left) + "/" +
                        std::to_string(static_cast<const TLocValueItem&>(barlines.GetAt(i)).value));
    EXPECT_EQ(items, (Log{"93/1", "100/0", "108/1"}));
}

// The page recogniser's run on a drawn page: the symbol stage runs after the barlines, a stage that throws fails
// the page, and every way out ends the page in the builder with the set emptied.
TEST(SymbolStage, RecognizePageRunsTheSymbolStageAndFailsThePageWhenAStageThrows)
{
    testsupport::CPageMaker maker(900, 600, 300);
    for (int s = 0; s < 2; ++s)
        maker.AddStave({.left = 60, .right = 840, .top = 100.0 + 250 * s, .interline = 16, .thickness = 3});
    testsupport::TDrawnPage drawn = maker.Draw();
    for (int failing : {0, 1}) {
        CRecogPage page;
        Log log;
        CCountingRow row;
        CWatchingStages stages(log, row);
        stages.throwInBeams = failing;
        page.GetLocalizers().SetStages(stages);
        CRecordingPageBuilder builder(log);
        TRecogPageJob job;
        job.image = drawn.image.get();
        EXPECT_EQ(page.RecognizePage(job, builder, &row), failing ? 0 : 1);
        EXPECT_TRUE(Logged(log, "first zone pass"));
        EXPECT_EQ(Logged(log, "heads"), failing == 0);
        EXPECT_EQ(row.open, 0);
        EXPECT_EQ(page.GetLocalizers().GetStaveCount(), 0);
        EXPECT_EQ(page.GetLocalizers().Barline().GetCount(), 0);
    }
}

}  // namespace
