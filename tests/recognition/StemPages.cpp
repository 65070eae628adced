/*
 * Draws pages of notes and prepares the recogniser on them, so that stem code can be tested
 * without running the whole recognition. Build moves the drawn image into the prepared page,
 * builds the run tables, then derives the stave record and measures from the first stave of the
 * drawing's truth. StrokeOf combines that truth with the run tables to find a stem's real pixels,
 * and StemOf wraps them in a record, so both need a page from Build.
 */
#include "tests/recognition/StemPages.h"

#include <cmath>

#include <gtest/gtest.h>

#include "recognition/RecogPage.h"

namespace stemtest {

using testsupport::CPageMaker;

CPageMaker OneStave(int dpi)
{
    CPageMaker maker(6 * dpi, static_cast<int>(2.5 * dpi), dpi);
    const double interline = std::round(0.07 * dpi);
    const double thickness = std::max(1.0, std::round(interline * 0.13));
    maker.AddStave({0.3 * dpi, 5.7 * dpi, std::round(0.9 * dpi), interline, thickness, 5});
    return maker;
}

std::unique_ptr<TStemPage> Build(const CPageMaker& maker, const TRecogOptions& options)
{
    return Build(maker.Draw(), options);
}

std::unique_ptr<TStemPage> Build(testsupport::TDrawnPage drawn, const TRecogOptions& options)
{
    auto page = std::make_unique<TStemPage>();
    page->drawn = std::move(drawn);
    // The truth must hold at least one stave.
    const testsupport::TStaveSpec& spec = page->drawn.truth.staves[0];
    // From here on the drawn page keeps its truth but no image.
    page->prepared.image = std::move(page->drawn.image);
    EXPECT_TRUE(page->prepared.page->SetUpPage(page->prepared.image.get(), options));
    EXPECT_TRUE(page->prepared.page->BuildRunTables());
    page->stave = recogtest::LevelStave(static_cast<int>(spec.left), static_cast<int>(spec.right),
                                        static_cast<int>(spec.top), static_cast<int>(spec.interline),
                                        static_cast<int>(5 * spec.thickness));
    const auto [w1, w2] = CRecogPage::HeadSizes(4 * static_cast<int>(spec.interline));
    page->measures.SetStaveParameters(&page->stave, &page->prepared.page->GetGeometry(), w1, w2, {});
    page->measures.SetTransformBuffers(&page->buffers);
    return page;
}

TLocRect TStemPage::StrokeOf(int k) const
{
    // The columns near the drawn stem whose ink runs through its middle row for most of its length: the painter
    // may place a stroke a pixel off its nominal columns.
    const testsupport::TChordTruth& t = drawn.truth.chords[static_cast<std::size_t>(k)];
    const int middle = static_cast<int>(std::lround((t.stemTop + t.stemBottom) / 2));
    const double length = t.stemBottom - t.stemTop;
    // An inverted rectangle lets the first column set all sides; it is returned as it stands if no
    // column qualifies.
    TLocRect stroke{1 << 20, 1 << 20, -1, -1};
    for (int x = static_cast<int>(t.stemLeft) - 2; x <= static_cast<int>(t.stemRight) + 2; ++x) {
        int y = middle, end = 0;
        // The search moves y up to the start of the run, so end - y is the run's full length.
        if (Image().FindColumnRun(x, y, end) != 0 || end - y < 0.6 * length)
            continue;
        stroke = {std::min(stroke.left, x), std::min(stroke.top, y), std::max(stroke.right, x + 1),
                  std::max(stroke.bottom, end)};
    }
    return stroke;
}

CLocStem TStemPage::StemOf(int k)
{
    CLocStem stem;
    stem.Init(&Set());
    stem.stemLine = StrokeOf(k);
    stem.candidate = stem.stemLine;
    return stem;
}

}  // namespace stemtest
