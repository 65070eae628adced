// The part's operations over its pages: drawing, placing on the painter, page images, line ends, staff moves.

#include <algorithm>

#include <QRect>

#include "notation/BarlineChunk.h"
#include "render/ScorePage.h"
#include "render/ScorePainter.h"
#include "score/Measure.h"
#include "score/PagePictures.h"
#include "score/Part.h"
#include "score/System.h"

namespace {
// Whether the page's rectangle on the canvas meets the clip (both device rectangles by their corners).
bool PageMeetsClip(const CScorePainter& painter, const CScorePage& page, const QRect& clip)
{
    const int index = page.GetPainterIndex();
    // A page whose index the painter does not know has no rectangle to compare and counts as not
    // visible.
    if (index < 0 || index >= painter.GetPageCount())
        return false;
    const QRect rect = painter.GetPageRect(index);
    // The tests are strict: rectangles whose facing edges have equal coordinates do not count as
    // meeting.
    return rect.left() < clip.right() && clip.left() < rect.right() && rect.top() < clip.bottom() &&
           clip.top() < rect.bottom();
}
}  // namespace

// Without a clip each page is drawn, and its place on the painter is not tested first.
void CPart::DrawPages(CScorePainter& painter, IPageEditor* editor, const QRect* clip)
{
    for (const auto& page : m_pages)
        if (!clip || PageMeetsClip(painter, *page, *clip))
            page->Draw(painter, editor, clip);
}

// The result says whether the part has pages at all, not how placing them went.
bool CPart::RegisterPagesWithPainter(CScorePainter& painter)
{
    for (const auto& page : m_pages)
        page->PlaceOnPainter(painter);
    return !m_pages.empty();
}

void CPart::DrawPageImages(CScorePainter& painter, const QRect& clip)
{
    // The cached pictures are rendered for one zoom, so a change of zoom discards them all; they
    // are rendered again as their pages come into view.
    if (m_pageBitmapZoom != painter.GetZoom()) {
        m_pageBitmaps.clear();
        m_pageBitmapZoom = painter.GetZoom();
    }
    DrawPartPagePictures(*this, painter, clip, m_pageBitmaps);
}

// Slot n of `pictures` belongs to page n. The caller keeps the list between calls, so a page's
// image is rendered once and then reused.
void DrawPartPagePictures(const CPart& part, CScorePainter& painter, const QRect& clip, std::vector<QImage>& pictures)
{
    const auto& pages = part.GetPages();
    // Only grows; slots beyond the current page count stay as they are.
    if (pictures.size() < pages.size())
        pictures.resize(pages.size());
    for (std::size_t n = 0; n < pages.size(); ++n) {
        const CScorePage& page = *pages[n];
        // Skipping here also puts off rendering until the page meets the clip.
        if (!PageMeetsClip(painter, page, clip))
            continue;
        // Without an image the page is drawn with a null picture, and its slot stays null, so
        // CountCachedPageImages does not count it.
        if (!part.GetPageImages().GetAt(static_cast<int>(n))) {
            DrawPageBitmap(&page, painter, nullptr, clip);
            continue;
        }
        QImage& bitmap = pictures[n];
        // If rendering yields a null image, the slot stays null and the next draw tries again.
        if (bitmap.isNull())
            bitmap = part.GetPageImages().Render(static_cast<int>(n), painter.GetZoom(),
                                                 page.GetWidth(), page.GetHeight());
        DrawPageBitmap(&page, painter, &bitmap, clip);
    }
}

int CPart::CountCachedPageImages() const
{
    return static_cast<int>(std::count_if(m_pageBitmaps.begin(), m_pageBitmaps.end(),
                                          [](const QImage& image) { return !image.isNull(); }));
}

// Writes the current row division into the barlines. For a row A B C followed by D, the opening
// barlines of B and C change from kBreakNone to kBreakJoin, and that of D from kBreakJoin to
// kBreakNone. Barlines with other break kinds stay untouched.
void CPart::RecordLineEnds(COperationTransaction& transaction)
{
    for (const auto& page : m_pages) {
        for (int r = 0; r < page->GetRowCount(); ++r) {
            const std::vector<CSystem*> columns = page->GetRow(r)->GetSystems();
            // Starts at the second column: the barline that opens the row belongs to the line end
            // before it.
            for (std::size_t i = 1; i < columns.size(); ++i) {
                CBarlineChunk* barline = columns[i]->GetBeginBarline();
                if (barline && barline->GetBreakKind() == CBarlineChunk::kBreakNone)
                    barline->SetParamWithUndo(transaction, CBarlineChunk::kParamBreak, CBarlineChunk::kBreakJoin);
            }
            // An empty row and the last column of the part have no next column, so there is no
            // line end to record.
            const CSystem* next = columns.empty() ? nullptr : columns.back()->GetNext();
            CBarlineChunk* end = next ? next->GetBeginBarline() : nullptr;
            if (end && end->GetBreakKind() == CBarlineChunk::kBreakJoin)
                end->SetParamWithUndo(transaction, CBarlineChunk::kParamBreak, CBarlineChunk::kBreakNone);
        }
    }
}

// Sets the space on the staff's first measure in each row only; the row's other measures keep
// their own value.
void CPart::MoveStaffOnPages(COperationTransaction& transaction, CStaff* staff, std::int32_t spaceAbove)
{
    for (const auto& page : m_pages) {
        for (int r = 0; r < page->GetRowCount(); ++r) {
            const CPageStaff* row = page->GetRow(r)->FindStaff(staff);
            CMeasure* first = row && !row->GetMeasures().empty() ? row->GetMeasures().front() : nullptr;
            // Skips equal values, so that rows already at this distance add nothing to the undo
            // record.
            if (first && first->GetParam(CMeasure::kSpaceAbove) != spaceAbove)
                first->SetParamWithUndo(transaction, CMeasure::kSpaceAbove, spaceAbove);
        }
    }
}
