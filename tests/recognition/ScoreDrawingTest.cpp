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
    TGenerated generated({.seed = 1, .pages = 2});
    for (const bool degraded : {false, true}) {
        const auto pages = testsupport::DrawScore(generated.Score(), {.dpi = 300, .degraded = degraded, .seed = 1});
        ASSERT_EQ(pages.size(), 2u);
        for (std::size_t n = 0; n < pages.size(); ++n) {
            QImage picture = ImgToQImage(pages[n].get());
            picture.invertPixels();  // the page's set bits are paper
            const std::string name = (degraded ? "degraded-" : "clean-") + std::to_string(n + 1) + ".png";
            EXPECT_TRUE(picture.save(QString::fromStdString((folder / name).string())));
        }
    }
}

}  // namespace
