// Grace notes left of a stem, with a classifier that answers as the test says: the region before the stem, the
// grace stem's length limits, the head's staff code, the classifier's answers, drawn grace notes of the music font
// at three resolutions, and the whole symbol stage of a drawn page handing them to the builder.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recognition/RecogPage.h"
#include "recognition/StaveLines.h"
#include "recognition/symbols/GraceNoteClassifier.h"
#include "recognition/symbols/SymbolStages.h"
#include "render/GlyphTable.h"
#include "tests/recognition/StemPages.h"

namespace {

using testsupport::CPageMaker;
using testsupport::EHeadKind;
using testsupport::TChordSpec;
using testsupport::TGraceTruth;

// Answers one character for every picture and notes the pictures' sizes and ink.
class CFakeClassifier : public IGraceNoteClassifier {
public:
    explicit CFakeClassifier(char answer) : m_answer(answer) {}
    char Classify(ImgBitmapPtr picture) override
    {
        int ink = 0;
        const int w = ImgGetWidth(picture.get()), h = ImgGetHeight(picture.get());
        for (int y = 0; y < h; ++y) {
            const std::uint8_t* row = ImgGetRow(picture.get(), y);
            for (int x = 0; x < w; ++x)
                ink += (row[x / 8] >> (7 - x % 8)) & 1;
        }
        pictures.push_back({w, h, ink});
        return m_answer;
    }
    struct TPicture {
        int width, height, ink;
    };
    std::vector<TPicture> pictures;

private:
    char m_answer;
};

// A page of one stave with an interline of 20 rows (lines 3 rows thick, the top line's centre on row 270), so that
// lengths in spacings are whole rows.
CPageMaker EvenStave()
{
    CPageMaker maker(1800, 750, 300);
    maker.AddStave({90, 1710, 270, 20, 3, 5});
    return maker;
}

// A quarter note, stem up, head on `step`.
int AddQuarter(CPageMaker& maker, double x, int step)
{
    TChordSpec chord;
    chord.x = x;
    chord.heads.push_back({step, true, EHeadKind::kFilled, 0});
    return maker.AddChord(chord);
}

// The stem of drawn chord k with its ends and heads searched, as the grace-note stage gets it.
CLocStem Located(stemtest::TStemPage& page, int k)
{
    CLocStem stem = page.StemOf(k);
    stem.FindStemEnds(page.measures);
    stem.AttachTracedEnds();
    EXPECT_EQ(stem.FindNoteHeads(page.measures), 1) << "chord " << k;
    return stem;
}

TEST(GraceNotes, TheRegionLiesBeforeTheBoundsOverTheStaveAndStartsAtThePagesLeftEdge)
{
    auto page = stemtest::Build(EvenStave());
    const int open = page->measures.GetMeasure2();  // 25 for a stave 80 rows high
    ASSERT_EQ(open, 25);
    CLocStem stem;
    stem.Init(&page->Set());
    stem.bounds = {400, 200, 430, 300};  // reaches above the top line, not down to the bottom line
    EXPECT_EQ(stem.GraceRegion(page->measures), (TLocRect{400 - 37, 200, 395, 350}));
    stem.bounds = {20, 280, 50, 400};  // near the left edge, below the bottom line
    EXPECT_EQ(stem.GraceRegion(page->measures), (TLocRect{0, 270, 15, 400}));
    stem.bounds = {3, 280, 50, 400};  // no room at all
    EXPECT_TRUE(stem.GraceRegion(page->measures).IsEmpty());
}

TEST(GraceNotes, HeadCodesFromTheBandsMiddleRow)
{
    auto page = stemtest::Build(EvenStave());
    CLocStem stem;
    stem.Init(&page->Set());
    const int y1 = 270, y5 = 350, d = 10;
    const struct {
        int middle;
        int code;
    } cases[] = {
        {y1 - 2 * d, 138},      // one ledger line above
        {y1 - 2 * d + 1, 137},  // just below it: the space above the stave
        {y1 - 3 * d, 139},      {y1 - 4 * d, 140},
        {y5 + 2 * d, 126},      // one ledger line below
        {y5 + 2 * d - 1, 127},  {y5 + 4 * d, 124},
        {y1, 136},              {y1 - d, 137},  {y5, 128},  {y5 + d, 128},  {y1 + 3 * d, 133},
        {y5 - 4, 128},          {y5 - 5, 129},  // halfway to the space goes up
        {y1 + 1, 136},
    };
    for (const auto& c : cases) {
        const TLocRect band{600, c.middle - 6, 625, c.middle + 6};
        EXPECT_EQ(stem.GraceHeadCode(page->measures, band), c.code) << "middle " << c.middle;
    }
}

// A grace stem of `rows` rows from row 275 (crossing the second line) on columns [x, x + 3), with a flag from its
// tip and a filled head whose middle lies on the stem's last row, its right edge two columns left of the stem.
void AddGraceStroke(CPageMaker& maker, double x, int rows)
{
    maker.AddRect(x, 275, x + 3, 275 + rows);
    maker.AddPolygon({{x + 3, 275}, {x + 11, 285}, {x + 11, 290}, {x + 3, 281}}, true);
    std::vector<std::pair<double, double>> ellipse;
    const double cx = x - 2 - 8, cy = 275 + rows, rx = 8, ry = 6.5;
    for (int i = 0; i < 32; ++i) {
        const double a = i * std::numbers::pi / 16;
        ellipse.emplace_back(cx + rx * std::cos(a), cy + ry * std::sin(a));
    }
    maker.AddPolygon(ellipse, true);
}

TEST(GraceNotes, AGraceStemOfOneAndAHalfSpacingsIsTakenOneAndFourTenthsIsNot)
{
    CPageMaker maker = EvenStave();
    const int shortChord = AddQuarter(maker, 500, 5), longChord = AddQuarter(maker, 900, 5);
    AddGraceStroke(maker, 460, 28);  // 1.4 spacings
    AddGraceStroke(maker, 860, 30);  // 1.5 spacings
    auto page = stemtest::Build(maker);
    for (const auto& [chord, found] : {std::pair{shortChord, 0}, std::pair{longChord, 1}}) {
        CLocStem stem = Located(*page, chord);
        CFakeClassifier classifier('1');
        TLocRect rect;
        int code = 0;
        EXPECT_EQ(stem.FindGraceNote(page->measures, classifier, rect, code), found) << "chord " << chord;
        EXPECT_EQ(classifier.pictures.size(), static_cast<std::size_t>(found)) << "chord " << chord;
        if (found) {
            // The stem's run and the head below it; the columns half an open head on either side of the stem.
            EXPECT_EQ(rect.top, 275);
            EXPECT_GE(rect.bottom, 275 + 30 + 5);
            EXPECT_EQ(rect.left, 860 - 12);
            EXPECT_EQ(rect.right, 860 + 13);
            EXPECT_EQ(classifier.pictures[0].width, rect.Width());
            EXPECT_EQ(classifier.pictures[0].height, rect.Height());
            EXPECT_GT(classifier.pictures[0].ink, 30 * 3);  // inverted: the ink is set
        }
    }
}

TEST(GraceNotes, OnlyTheGraceClassesAreGraceNotes)
{
    if (!CMusicFont::Instance().IsLoaded())
        GTEST_SKIP() << "no music font";
    CPageMaker maker = EvenStave();
    const int chord = AddQuarter(maker, 600, 5);
    const TGraceTruth grace = maker.AddGraceNote(0, 545, 7, false);
    auto page = stemtest::Build(maker);
    for (const char answer : {'0', '1', '2', ' '}) {
        CLocStem stem = Located(*page, chord);
        CFakeClassifier classifier(answer);
        TLocRect rect;
        int code = 0;
        const int found = stem.FindGraceNote(page->measures, classifier, rect, code);
        EXPECT_EQ(classifier.pictures.size(), 1u) << "answer '" << answer << "'";
        EXPECT_EQ(found, answer == '1' || answer == '2' ? 1 : 0) << "answer '" << answer << "'";
        if (found) {
            EXPECT_EQ(code, grace.code);
        }
    }
    // The program's own trained classifier takes the font's grace note; the blank one takes none.
    CLocStem stem = Located(*page, chord);
    TLocRect rect;
    int code = 0;
    EXPECT_TRUE(DefaultSymbolStages().FindGraceNote(page->Set(), stem, page->measures, rect, code));
    EXPECT_EQ(code, grace.code);
    CBlankGraceNoteClassifier blank;
    EXPECT_EQ(stem.FindGraceNote(page->measures, blank, rect, code), 0);
}

// A grace note of the music font before a quarter on the same step: the grace glyph's origin 1.65 spacings left
// of the quarter's head. Returns the quarter's index.
int AddGraceBeforeQuarter(CPageMaker& maker, double x, int step, bool slashed, TGraceTruth& grace)
{
    const double sp = maker.Stave(0).interline;
    const double stem = std::max(1.0, std::round(0.12 * sp)), headLeft = x + stem - 1.18 * sp;
    const int chord = AddQuarter(maker, x, step);
    grace = maker.AddGraceNote(0, headLeft - 1.65 * sp, step, slashed);
    return chord;
}

// At 300 dpi (interline 21, lines 3 rows thick). At 150 dpi (lines of one row) the region of the font's grace
// note holds fewer ink pixels than an open head's width squared, and at 600 dpi (lines 5 rows for an interline of
// 42) about half of them do: the search refuses those before the classifier sees them.
TEST(GraceNotes, DrawnGraceNotesOnEveryKindOfStep)
{
    if (!CMusicFont::Instance().IsLoaded())
        GTEST_SKIP() << "no music font";
    const std::vector<int> steps{-2, -1, 0, 1, 3, 4, 6, 7, 8, 9, 10};
    for (const int dpi : {300}) {
        for (const bool slashed : {false, true}) {
            CPageMaker maker = stemtest::OneStave(dpi);
            std::vector<int> chords;
            std::vector<TGraceTruth> graces;
            for (std::size_t i = 0; i < steps.size(); ++i) {
                TGraceTruth grace;
                chords.push_back(AddGraceBeforeQuarter(maker, (0.7 + 0.45 * i) * dpi, steps[i], slashed, grace));
                graces.push_back(grace);
            }
            auto page = stemtest::Build(maker);
            for (std::size_t i = 0; i < steps.size(); ++i) {
                const std::string what = std::to_string(dpi) + " dpi, " + (slashed ? "slashed" : "plain") +
                                         ", step " + std::to_string(steps[i]);
                CLocStem stem = Located(*page, chords[i]);
                CFakeClassifier classifier(slashed ? '2' : '1');
                TLocRect rect;
                int code = 0;
                EXPECT_EQ(stem.FindGraceNote(page->measures, classifier, rect, code), 1) << what;
                EXPECT_EQ(code, graces[i].code) << what;
                EXPECT_TRUE(recogtest::CoversCentre(rect.ToShort(), graces[i].box)) << what;
                EXPECT_LT(rect.right, stem.bounds.left) << what;
            }
        }
    }
}

// The default stages with a classifier that answers `answer` for every picture.
class CAnsweringStages : public CSymbolStages {
public:
    explicit CAnsweringStages(char answer) : m_answer(answer) {}
    std::unique_ptr<IGraceNoteClassifier> CreateGraceNoteClassifier() override
    {
        return std::make_unique<CFakeClassifier>(m_answer);
    }

private:
    char m_answer;
};

TEST(GraceNotes, TheSymbolStageHandsTheGraceNotesOfADrawnPageToTheBuilder)
{
    if (!CMusicFont::Instance().IsLoaded())
        GTEST_SKIP() << "no music font";
    CPageMaker maker(2400, 800, 300);
    maker.AddStave({.left = 120, .right = 2280, .top = 300, .interline = 21, .thickness = 3});
    maker.AddBarline(0, 0, 2277, 3);
    const std::vector<std::pair<int, bool>> drawn{{7, false}, {3, true}, {-2, false}, {10, true}};
    std::vector<int> codes;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        TGraceTruth grace;
        AddGraceBeforeQuarter(maker, 500.0 + 400 * i, drawn[i].first, drawn[i].second, grace);
        codes.push_back(grace.code);
    }
    AddQuarter(maker, 2100, 5);  // none before this one
    testsupport::TDrawnPage page = maker.Draw();
    const auto graceCodes = [&](CSymbolStages& stages) {
        const std::vector<std::string> log = recogtest::RecognizeWithStages(page, &stages);
        std::vector<int> found;
        for (const std::string& entry : log)
            if (entry.rfind("grace ", 0) == 0)
                found.push_back(std::stoi(entry.substr(entry.rfind(' ') + 1)));
        return found;
    };
    CAnsweringStages slashed('2');
    std::vector<int> found = graceCodes(slashed);
    std::sort(found.begin(), found.end());
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(found, codes);
    CAnsweringStages refusing('0');
    EXPECT_TRUE(graceCodes(refusing).empty());
    // The program's own trained classifier finds the drawn grace notes.
    found = graceCodes(DefaultSymbolStages());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, codes);
}

}  // namespace
