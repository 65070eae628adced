// The segno and coda finder above a stave at a barline, with the classification of the cut-out blocks answered
// by the test: the block handed over (ink as set bits), the coda's upright stroke, and signs found before that a
// new block overlaps.
#include <tuple>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/ImgBitmap.h"
#include "recognition/RecogPage.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/SymbolInk.h"
#include "recognition/symbols/SymbolStages.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/recognition/RecordingPageBuilder.h"
#include "tests/support/PageMaker.h"

namespace {

using testsupport::CPageMaker;
using testsupport::TSignBox;
using testsupport::TStaveSpec;

constexpr char32_t kSegno = 0xE047, kCoda = 0xE048;
constexpr double kSpace = 21;

// Answers one sign for every block and keeps the blocks' sizes and set bits.
class CAnsweringStages : public CSymbolStages {
public:
    explicit CAnsweringStages(char answer) : m_answer(answer) {}
    char ClassifyJumpPicture(const ImgBitmap& picture) override
    {
        int set = 0;
        const int w = ImgGetWidth(&picture), h = ImgGetHeight(&picture);
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* row = ImgGetRow(&picture, y);
            for (int x = 0; x < w; ++x)
                set += (row[x >> 3] >> (7 - (x & 7))) & 1;
        }
        sizes.push_back({w, h});
        setBits.push_back(set);
        return m_answer;
    }
    std::vector<std::pair<int, int>> sizes;
    std::vector<int> setBits;

private:
    char m_answer;
};

struct TJumpPage {
    recogtest::TPreparedPage prepared;
    TSignBox sign;
    TMeasureZone zone;
    CLocContext& Set() { return prepared.page->GetLocalizers(); }
};

// One stave with a barline at x = 450 and the glyph above the stave just right of it, at 300 dpi.
TJumpPage JumpPage(char32_t glyph, int step)
{
    CPageMaker maker(3 * 300, 300 + 150, 300);
    TStaveSpec stave;
    stave.left = 60;
    stave.right = 840;
    stave.top = 250;
    stave.interline = kSpace;
    stave.thickness = 3;
    maker.AddStave(stave);
    maker.AddBarline(0, 0, 450, 3);
    TJumpPage page;
    page.sign = maker.AddGlyphFrom(0, 470, step, glyph);
    page.prepared = recogtest::Prepare(maker.Draw().image);
    EXPECT_EQ(page.prepared.page->PrepareRunTables(), 1);
    page.prepared.page->GetStaveTable().current = 0;
    ShortRectSet(page.zone.above, 449, 250 - 7 * static_cast<int>(kSpace), 452, 250);
    return page;
}

std::vector<char> Signs(CLocContext& set)
{
    std::vector<char> signs;
    for (int i = 0; i < set.Jumps().GetCount(); ++i)
        signs.push_back(static_cast<const TLocJumpItem&>(set.Jumps().GetAt(i)).sign);
    return signs;
}

TEST(JumpSigns, ABlockAboveTheBarlineIsCutOutAndAddedWithItsSign)
{
    for (const auto& [glyph, step, answer] : {std::tuple{kSegno, -3, 'S'}, std::tuple{kCoda, -4, 'C'}}) {
        TJumpPage page = JumpPage(glyph, step);
        CAnsweringStages stages(answer);
        std::vector<std::string> log;
        recogtest::CRecordingPageBuilder builder(log);
        stages.FindJumpSigns(page.Set(), 0, page.zone, builder);
        ASSERT_EQ(Signs(page.Set()), std::vector<char>{answer});
        const TLocRect r = page.Set().Jumps().GetAt(0).rect;
        EXPECT_TRUE(recogtest::CoversCentre(r.ToShort(), page.sign));
        EXPECT_EQ(page.Set().LastJumpX(0), r.right);
        // The classifier saw the grown block with its ink as set bits (the segno's pieces each grow to the whole
        // sign, the later replacing the earlier).
        ASSERT_FALSE(stages.sizes.empty());
        EXPECT_EQ(stages.sizes.back(), std::make_pair(r.Width(), r.Height()));
        int ink = 0;
        const CSymbolInk pageInk(page.prepared.page->GetRunImage());
        for (int v : pageInk.ColumnProjection(r))
            ink += v;
        EXPECT_EQ(stages.setBits.back(), ink);
        page.Set().RemoveAll();
        EXPECT_EQ(page.Set().LastJumpX(0), 0);
    }
}

TEST(JumpSigns, ACodaWithoutItsUprightStrokeAndBlocksCalledNothingAreRefused)
{
    TJumpPage segno = JumpPage(kSegno, -3);
    CAnsweringStages coda('C');
    std::vector<std::string> log;
    recogtest::CRecordingPageBuilder builder(log);
    coda.FindJumpSigns(segno.Set(), 0, segno.zone, builder);
    EXPECT_TRUE(Signs(segno.Set()).empty()) << "a segno has no stroke through its middle";
    EXPECT_EQ(coda.sizes.size(), 1u);
    segno.Set().RemoveAll();
    // The stage table every set starts with classifies with the trained jump-sign table: the drawn coda is one.
    TJumpPage page = JumpPage(kCoda, -4);
    DefaultSymbolStages().FindJumpSigns(page.Set(), 0, page.zone, builder);
    EXPECT_EQ(Signs(page.Set()), std::vector<char>{'C'});
    page.Set().RemoveAll();
}

TEST(JumpSigns, ALargerOverlappingBlockReplacesASignAndASmallerOneIsIgnored)
{
    TJumpPage page = JumpPage(kSegno, -3);
    CAnsweringStages stages('S');
    std::vector<std::string> log;
    recogtest::CRecordingPageBuilder builder(log);
    const TLocRect box = TLocRect::From(recogtest::ShortOf(page.sign));
    const TLocRect small{box.left + 2, box.top + 2, box.left + 8, box.top + 8};
    const TLocRect elsewhere{10, 10, 20, 20};
    page.Set().Jumps().AddJumpSign(0, small, 'C');
    page.Set().Jumps().AddJumpSign(0, elsewhere, 'C');
    stages.FindJumpSigns(page.Set(), 0, page.zone, builder);
    ASSERT_EQ(Signs(page.Set()), (std::vector<char>{'C', 'S'}));
    EXPECT_EQ(page.Set().Jumps().GetAt(0).rect, elsewhere);
    page.Set().RemoveAll();

    // A larger sign there keeps its place and the block is not classified; the signs after it stay too.
    TJumpPage second = JumpPage(kSegno, -3);
    CAnsweringStages unused('S');
    const TLocRect large{box.left - 20, box.top - 20, box.right + 20, box.bottom + 20};
    second.Set().Jumps().AddJumpSign(0, large, 'C');
    second.Set().Jumps().AddJumpSign(0, small, 'C');
    unused.FindJumpSigns(second.Set(), 0, second.zone, builder);
    EXPECT_EQ(Signs(second.Set()), (std::vector<char>{'C', 'C'}));
    EXPECT_TRUE(unused.sizes.empty());
    EXPECT_GT(second.Set().LastJumpX(0), box.left) << "the block's right edge all the same";
    second.Set().RemoveAll();
}

}  // namespace
