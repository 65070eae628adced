// Segno and coda signs: blocks of ink above a stave around each measure's left barline are grown over their ink,
// cut out of the page and classified; a segno or a coda goes into the jump localizer of the page localizer set.
// The classification is an entry of the stage table (a block's picture in, a sign character out).
//
// Choices where the rules are silent, and mended faults:
// - The cut-out is taken from the page the recogniser reads; a block that cannot be cut out (off the page, or no
//   memory) is no sign.
// - The last examined x of each stave lives in the localizer set and starts at 0 on every page.
#include <algorithm>
#include <memory>
#include <vector>

#include "image/ImgBitmap.h"
#include "image/ImgOps.h"
#include "recognition/RecogPage.h"
#include "recognition/symbols/LocContext.h"
#include "recognition/symbols/SymbolClassifier.h"
#include "recognition/symbols/SymbolInk.h"
#include "recognition/symbols/SymbolPictures.h"
#include "recognition/symbols/SymbolStages.h"

namespace {

constexpr int kWindowReach = 4;      // line spacings either side of the barline
constexpr double kShortest = 1.5;    // line spacings: a lower block is no sign
constexpr int kGrowLimit = 6;        // line spacings a block may grow to
constexpr double kCodaBar = 0.8;     // of the block's width: the coda's upright stroke through its middle
constexpr int kCodaBarLeft = 3, kCodaBarRight = 2;  // columns around the middle where that stroke is looked for

// One block above stave k: grown, weighed against the signs found before, cut out and classified.
void ClassifyJumpSign(CLocContext& set, CSymbolStages& stages, TShortRect block, int s, int& lastX, int k)
{
    CRecogPage& page = *set.GetPage();
    const CRunImage& image = page.GetRunImage();
    if (block.Height() < kShortest * s)
        return;
    if (image.GrowRect(block, kGrowLimit * s) == 0 || block.Width() < s || block.Height() < s)
        return;
    // A sign found before that this block overlaps goes when it is not larger; a larger one keeps its place.
    const TLocRect r = TLocRect::From(block);
    const long area = static_cast<long>(r.Width()) * r.Height();
    CLocMgrJumps& jumps = set.Jumps();
    bool ignored = false;
    for (int i = 0; i < jumps.GetCount();) {
        const TLocRect& other = jumps.GetAt(i).rect;
        if (!LocRectsIntersect(other, r)) {
            ++i;
            continue;
        }
        if (static_cast<long>(other.Width()) * other.Height() > area) {
            ignored = true;
            break;
        }
        jumps.RemoveAt(i);
    }
    lastX = r.right;
    if (ignored)
        return;
    const ImgBitmap* picture = page.GetPagePicture();
    if (!picture)
        return;
    ImgBitmapPtr cut(ImgCopyRect(picture, r.left, r.top, r.Width(), r.Height()));
    if (!cut || ImgInvertInPlace(cut.get()) != IMG_OK)
        return;
    const char sign = stages.ClassifyJumpPicture(*cut);
    if (sign != 'S' && sign != 'C')
        return;
    if (sign == 'C') {
        // A coda has its upright stroke through the middle.
        const CSymbolInk ink(image);
        const int mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
        bool bar = false;
        for (int x = mx - kCodaBarLeft; x <= mx + kCodaBarRight && !bar; ++x) {
            const TInkRun run = ink.ColumnRun(x, my);
            bar = run.ink && run.Length() > kCodaBar * r.Width();
        }
        if (!bar)
            return;
    }
    jumps.AddJumpSign(k, r, sign);
}

}  // namespace

char CSymbolStages::ClassifyJumpPicture(const ImgBitmap& picture)
{
    const CImage image(&picture);
    CJumpSignClassifier classifier;
    return classifier.Classify(&image);
}

void CSymbolStages::FindJumpSigns(CLocContext& set, int stave, const TMeasureZone& zone, IRecogPageBuilder&)
{
    CRecogPage* page = set.GetPage();
    if (!page || stave < 0 || stave >= CLocContext::kStaveSlots)
        return;
    const TStaveRecord* record = page->GetStaveTable().CurrentRecord();
    if (!record)
        return;
    const int s = std::max(1, record->lineDistance);
    const CSymbolInk ink(page->GetRunImage());
    int& lastX = set.LastJumpX(stave);
    const int barline = zone.above.left;
    TLocRect window{std::max(lastX + 1, barline - kWindowReach * s), zone.above.top, barline + kWindowReach * s,
                    std::max(0, zone.above.bottom - s / 2)};
    window.left = std::max(window.left, 0);
    window.right = std::min(window.right, ink.Width());
    if (window.IsEmpty())
        return;
    lastX = window.right;
    const std::vector<int> columns = ink.ColumnProjection(window);
    if (*std::max_element(columns.begin(), columns.end()) <= s)
        return;
    // Column blocks: runs of columns above a line spacing, closed inside the window.
    for (int i = 0; i < window.Width();) {
        if (columns[static_cast<std::size_t>(i)] <= s) {
            ++i;
            continue;
        }
        const int start = i;
        while (i < window.Width() && columns[static_cast<std::size_t>(i)] > s)
            ++i;
        if (i >= window.Width())
            break;
        // Each run of inked rows of the block is a block of its own.
        const TLocRect columnsBlock{window.left + start, window.top, window.left + i, window.bottom};
        const std::vector<int> rows = ink.RowProjection(columnsBlock);
        for (int y = 0; y < columnsBlock.Height();) {
            if (rows[static_cast<std::size_t>(y)] == 0) {
                ++y;
                continue;
            }
            const int top = y;
            while (y < columnsBlock.Height() && rows[static_cast<std::size_t>(y)] > 0)
                ++y;
            TShortRect block;
            ShortRectSet(block, columnsBlock.left, columnsBlock.top + top, columnsBlock.right, columnsBlock.top + y);
            ClassifyJumpSign(set, *this, block, s, lastX, stave);
        }
    }
}
