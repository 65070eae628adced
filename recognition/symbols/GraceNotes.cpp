// A grace note left of a stem: the region before the stem's bounds searched for a short stem of its own (the
// tallest column of the region, between 1.5 and 3.1 line spacings of unbroken ink), that stem grown down over
// its head, the picture of it judged by the grace-note classifier, and the staff code read off the head's lowest
// rows.
//
// Choices where the rules are silent:
// - Rectangles are half open (right and bottom exclusive); the run image's ExtendRectDown works on the last row
//   and column, so the region is handed to it as such and taken back.
// - The region's top is raised, column by column while the ink is counted, to the start of an ink run that
//   crosses it; columns counted before keep their count.
// - The stem run is the longest ink run of the stem column inside the region; the narrowed region's columns are
//   the stem column and open-head width / 2 on each side of it, clipped to the page.
// - A page without its picture (or a crop that cannot be made) finds no grace note.
#include <algorithm>
#include <cstdlib>

#include "image/ImgOps.h"
#include "recognition/RecogPage.h"
#include "recognition/StaveLines.h"
#include "recognition/StaveMeasures.h"
#include "recognition/symbols/GraceNoteClassifier.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/LocStem.h"
#include "recognition/symbols/StemPixels.h"
#include "recognition/symbols/SymbolClassifier.h"
#include "recognition/symbols/SymbolPictures.h"

using namespace stempixels;

namespace {

// Gap in columns between the region and the stem's bounds.
constexpr int kRegionGap = 5;
// The region reaches this many open-head widths left of the bounds.
constexpr double kRegionWidthHeads = 1.5;
// While the ink is counted, the region's top may be raised while it stays shorter than this (spacings).
constexpr double kMaxRaisedHeight = 8.0;
// The tallest column of the region holds at least this much ink (spacings).
constexpr double kMinColumnInk = 1.6;
// The grace stem's unbroken run, in spacings (both ends included).
constexpr double kMinStemLength = 1.5;
constexpr double kMaxStemLength = 3.1;
// The stem grown down over its head stays within this length (spacings).
constexpr double kMaxGrownLength = 3.5;
// A row continues the grown region while its ink run is at least this fraction of the region's width.
constexpr double kRowTolerance = 0.2;

const CRunImage* ImageOf(const CLocContext* set)
{
    return set ? set->GetRunImage() : nullptr;
}

// The rectangle clipped to the page; empty when nothing is left.
TLocRect ClipToPage(TLocRect r, const CRunImage& image)
{
    r.left = std::max(r.left, 0);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, PageWidth(image));
    r.bottom = std::min(r.bottom, PageHeight(image));
    return r.IsEmpty() ? TLocRect{} : r;
}

}  // namespace

TLocRect CLocStem::GraceRegion(const CStaveMeasures& measures) const
{
    const CRunImage* image = ImageOf(set);
    const TStaveRecord* stave = measures.GetStave();
    if (!image || !stave)
        return {};
    const int openWidth = measures.GetMeasure2();
    TLocRect region;
    region.right = bounds.left - kRegionGap;
    region.left = std::max(0, bounds.left - static_cast<int>(kRegionWidthHeads * openWidth));
    const TStavePoint lines = CStaveLines::RowsAt(*stave, (region.left + region.right) / 2);
    region.top = std::min(bounds.top, lines.y[0]);
    region.bottom = std::max(bounds.bottom, lines.y[4]);
    return ClipToPage(region, *image);
}

int CLocStem::FindGraceStem(TLocRect& region, CStaveMeasures& measures) const
{
    const CRunImage* image = ImageOf(set);
    if (!image)
        return 0;
    region = ClipToPage(region, *image);
    const int sp = Spacing(measures), openWidth = measures.GetMeasure2();
    if (region.IsEmpty() || sp <= 0)
        return 0;

    // 1. The ink of the region, its top raised to runs that cross it.
    long ink = 0;
    for (int x = region.left; x < region.right; ++x) {
        const TRun run = ColumnRun(*image, x, region.top);
        if (run.ink && run.start < region.top && region.bottom - run.start < kMaxRaisedHeight * sp)
            region.top = run.start;
        ink += ColumnInk(*image, x, region.top, region.bottom);
    }
    if (ink < static_cast<long>(openWidth) * openWidth)
        return 0;

    // 2. The tallest column.
    int best = -1, stemColumn = region.left;
    for (int x = region.left; x < region.right; ++x) {
        const int value = ColumnInk(*image, x, region.top, region.bottom);
        if (value > best) {
            best = value;
            stemColumn = x;
        }
    }
    if (best < kMinColumnInk * sp)
        return 0;

    // 3. Its longest ink run is the stem.
    int runTop = 0, runEnd = 0;
    for (int y = region.top; y < region.bottom;) {
        const TRun run = ColumnRun(*image, stemColumn, y);
        const int start = std::max(run.start, region.top), end = std::min(run.end, region.bottom);
        if (run.ink && end - start > runEnd - runTop) {
            runTop = start;
            runEnd = end;
        }
        y = std::max(run.end, y + 1);
    }
    const int half = openWidth / 2;
    TLocRect stem{std::max(0, stemColumn - half), runTop, std::min(PageWidth(*image), stemColumn + half + 1), runEnd};

    // 4. The length of a grace stem.
    const int length = runEnd - runTop;
    if (length < kMinStemLength * sp || length > kMaxStemLength * sp)
        return 0;

    // 5. Grown down over the head.
    TShortRect grown;
    ShortRectSet(grown, stem.left, stem.top, stem.right - 1, stem.bottom - 1);
    image->ExtendRectDown(grown, static_cast<int>(kRowTolerance * stem.Width()));
    stem.bottom = grown.bottom + 1;
    if (stem.Height() > kMaxGrownLength * sp)
        return 0;
    region = stem;
    return 1;
}

int CLocStem::GraceHeadCode(const CStaveMeasures& measures, const TLocRect& band) const
{
    const TStaveRecord* stave = measures.GetStave();
    if (!stave)
        return 0;
    const int m = (band.top + band.bottom) / 2;
    const TStavePoint lines = CStaveLines::RowsAt(*stave, (band.left + band.right) / 2);
    const int y1 = lines.y[0], y5 = lines.y[4];
    const int d = std::max(1, Spacing(measures) / 2);
    if (m < y1 - d)
        return 137 + (y1 - d - m) / d;
    if (m > y5 + d)
        return 127 - (m - y5 - d) / d;
    // Within the stave: the nearest line or space from the bottom line up, ties going up.
    const auto position = [&](int code) {
        const int line = lines.y[static_cast<std::size_t>(4 - (code - 128) / 2)];
        return (code - 128) % 2 == 0 ? line : line - d;
    };
    int code = 128;
    while (code < 137 && std::abs(m - position(code + 1)) <= std::abs(m - position(code)))
        ++code;
    return code;
}

int CLocStem::FindGraceNote(CStaveMeasures& measures, IGraceNoteClassifier& classifier, TLocRect& rect,
                            int& code) const
{
    TLocRect region = GraceRegion(measures);
    if (region.IsEmpty() || FindGraceStem(region, measures) != 1)
        return 0;
    const CRecogPage* page = set ? set->GetPage() : nullptr;
    const ImgBitmap* picture = page ? page->GetPagePicture() : nullptr;
    if (!picture)
        return 0;
    ImgBitmapPtr crop(ImgCopyRect(picture, region.left, region.top, region.Width(), region.Height()));
    if (!crop || ImgInvertInPlace(crop.get()) != IMG_OK)
        return 0;
    const char answer = classifier.Classify(std::move(crop));
    if (answer != IGraceNoteClassifier::kGraceNote && answer != IGraceNoteClassifier::kSlashedGraceNote)
        return 0;
    const TLocRect band{region.left, region.bottom - measures.GetMeasure2() / 2, region.right, region.bottom};
    code = GraceHeadCode(measures, band);
    rect = region;
    return 1;
}

// ---------------------------------------------------------------- stage entries

bool CSymbolStages::FindGraceNote(CLocContext&, CLocStem& copy, CStaveMeasures& measures, TLocRect& rect, int& code)
{
    const std::unique_ptr<IGraceNoteClassifier> classifier = CreateGraceNoteClassifier();
    return copy.FindGraceNote(measures, *classifier, rect, code) == 1;
}

namespace {

// The trained grace-note table over the picture's features.
class CTrainedGraceNoteClassifier final : public IGraceNoteClassifier {
public:
    char Classify(ImgBitmapPtr picture) override
    {
        const CImage image(picture.get());
        return m_table.Classify(&image);
    }

private:
    CGraceNoteClassifier m_table;
};

}  // namespace

std::unique_ptr<IGraceNoteClassifier> CSymbolStages::CreateGraceNoteClassifier()
{
    return std::make_unique<CTrainedGraceNoteClassifier>();
}
