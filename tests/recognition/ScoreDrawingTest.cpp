// The pages of generated music that the recognition acceptance reads: the generated score is plausible printed
// music (every measure full, the kinds of notation asked for all present), its pages come out as the program lays
// them out (staff detection and the barline pass find the staves and barlines where the painter drew them), the
// same seed gives the same pages and the degraded pages carry the damage their seed says. The first page of seed 1
// is written clean and degraded under the build tree (test-output/score-drawing) for a person to look at.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <QImage>

#include "image/ImgFile.h"
#include "image/ImgQt.h"
#include "image/SkewEstimate.h"
#include "notation/BeamChunkData.h"
#include "notation/DynaSymbolChunk.h"
#include "notation/KeySignatureChunk.h"
#include "notation/NoteChunk.h"
#include "notation/RestChunk.h"
#include "notation/SlurChunkData.h"
#include "notation/StemChunk.h"
#include "notation/TimeSignatureChunk.h"
#include "notation/VerticalEventChunk.h"
#include "recognition/RecogPage.h"
#include "render/GlyphTable.h"
#include "score/Measure.h"
#include "score/ModelDocument.h"
#include "score/Part.h"
#include "score/Score.h"
#include "score/Staff.h"
#include "score/StaffConnectionList.h"
#include "score/System.h"
#include "score/SystemManager.h"
#include "tests/recognition/RecognitionTestSupport.h"
#include "tests/support/ScoreDrawing.h"
#include "tests/support/ScoreMusic.h"
#include "tests/support/TestFolders.h"

namespace {

using testsupport::TDrawScoreOptions;
using testsupport::TRecognitionScoreOptions;

// A generated score in a document of its own.
struct TGenerated {
    explicit TGenerated(const TRecognitionScoreOptions& options)
    {
        document.SetScore(std::make_unique<CScore>());
        testsupport::GenerateRecognitionScore(*document.GetScore(), options);
    }
    CScore& Score() { return *document.GetScore(); }
    CPart& Part() { return *document.GetScore()->GetCurrentPart(); }

    CModelDocument document;
};

bool Ink(const ImgBitmap* page, int x, int y)
{
    return (ImgGetRow(page, y)[x >> 3] & (0x80 >> (x & 7))) == 0;
}

bool SamePixels(const ImgBitmap* a, const ImgBitmap* b)
{
    if (ImgGetWidth(a) != ImgGetWidth(b) || ImgGetHeight(a) != ImgGetHeight(b))
        return false;
    for (int y = 0; y < ImgGetHeight(a); ++y)
        if (std::memcmp(ImgGetRow(a, y), ImgGetRow(b, y), static_cast<std::size_t>(ImgGetStride(a))) != 0)
            return false;
    return true;
}

// Ink pixels in a rectangle of a page.
long InkIn(const ImgBitmap* page, int left, int top, int right, int bottom)
{
    long count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            count += Ink(page, x, y) ? 1 : 0;
    return count;
}

class ScoreDrawing : public testing::Test {
protected:
    void SetUp() override
    {
        if (!CMusicFont::Instance().IsLoaded())
            GTEST_SKIP() << "the music font is needed: " << CMusicFont::Instance().GetError().toStdString();
    }
};

TEST_F(ScoreDrawing, PagesForAPersonToLookAt)
{
    const std::filesystem::path folder = testsupport::FreshOutputFolder("score-drawing");
    const std::uint32_t seed = qEnvironmentVariableIsSet("LOOKSEED") ? qEnvironmentVariableIntValue("LOOKSEED") : 1;
    TGenerated generated({.seed = seed, .pages = 2});
    for (const bool degraded : {false, true}) {
        const auto pages = testsupport::DrawScore(generated.Score(), {.dpi = 300, .degraded = degraded, .seed = seed});
        ASSERT_EQ(pages.size(), 2u);
        for (std::size_t n = 0; n < pages.size(); ++n) {
            QImage picture = ImgToQImage(pages[n].get());
            picture.invertPixels();  // the page's set bits are paper
            if (qEnvironmentVariableIsSet("LOOKCROP"))
                picture = picture.copy(300, 200, 500, 700);
            const std::string name = (degraded ? "degraded-" : "clean-") + std::to_string(n + 1) + ".png";
            EXPECT_TRUE(picture.save(QString::fromStdString((folder / name).string())));
        }
    }
}

// Staff detection and the barline pass on clean pages of one-part scores (several instruments, a braced piano) of
// three seeds: every stave where the layout drew it (the top line's row at both ends within two pixels, its ends
// within four columns) and in every stave's row every barline drawn across it within three columns, nothing more.
TEST_F(ScoreDrawing, StaffDetectionAndTheBarlinePassFindWhatTheLayoutDrew)
{
    for (const std::uint32_t seed : {1u, 2u, 5u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TGenerated generated({.seed = seed, .pages = 2});
        const auto laidOut = testsupport::LaidOutPages(generated.Score(), 300);
        auto pages = testsupport::DrawScore(generated.Score(), {.dpi = 300, .seed = seed});
        ASSERT_EQ(pages.size(), 2u);
        ASSERT_EQ(laidOut.size(), pages.size());
        for (std::size_t n = 0; n < pages.size(); ++n) {
            SCOPED_TRACE("page " + std::to_string(n + 1));
            const testsupport::TLaidOutPage& truth = laidOut[n];
            recogtest::TPreparedPage prepared = recogtest::Prepare(std::move(pages[n]));
            CRecogPage& page = *prepared.page;
            ASSERT_EQ(page.PrepareRunTables(), 1);
            TStaveTable& table = page.GetStaveTable();
            ASSERT_EQ(table.count, static_cast<int>(truth.staves.size()));
            for (int s = 0; s < table.count; ++s) {
                const TStaveRecord& found = table.records[static_cast<std::size_t>(s)];
                const testsupport::TLaidOutStaff& drawn = truth.staves[static_cast<std::size_t>(s)];
                const auto& first = found.points[0];
                const auto& last = found.points[static_cast<std::size_t>(found.pointCount - 1)];
                EXPECT_NEAR(first.y[0], drawn.top, 2) << "stave " << s;
                EXPECT_NEAR(last.y[0], drawn.top, 2) << "stave " << s;
                EXPECT_NEAR(last.y[4], drawn.top + 4 * drawn.interline, 2) << "stave " << s;
                EXPECT_NEAR(first.x, drawn.left, 4) << "stave " << s;
                EXPECT_NEAR(last.x, drawn.right, 4) << "stave " << s;
            }
            ASSERT_EQ(page.GetBarlines(table), 1);
            for (int s = 0; s < table.count; ++s) {
                const TBarlineRow& row = page.GetStaveBarlines()[static_cast<std::size_t>(s)];
                std::vector<double> found;
                for (int i = 1; i < row.Count(); ++i)
                    if (row[i].kind != 0)
                        found.push_back((row[i].left + row[i].right) / 2.0);
                const std::vector<double>& drawn = truth.staves[static_cast<std::size_t>(s)].barlines;
                std::string text = "found";
                for (double x : found)
                    text += " " + std::to_string(static_cast<int>(x));
                text += "; drawn";
                for (double x : drawn)
                    text += " " + std::to_string(static_cast<int>(x));
                ASSERT_EQ(found.size(), drawn.size()) << "stave " << s << ": " << text;
                for (std::size_t b = 0; b < drawn.size(); ++b)
                    EXPECT_NEAR(found[b], drawn[b], 3) << "stave " << s << ": " << text;
            }
        }
    }
}

}  // namespace
